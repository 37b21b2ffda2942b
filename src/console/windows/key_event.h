// What one console input record means for the wait for the final key.
#pragma once

#include <windows.h>

// Returned for the records the wait passes over: key releases, lone
// modifier keys, an input method still composing, mouse, focus and window
// events.
constexpr int not_a_key = -1;

// The code of the key that record reports, 0 to 255: a character its code
// (Enter 13, Esc 27, Ctrl-C 3, Ctrl with a letter its control code), a
// character that is not ASCII the first byte of its GB2312 code or 0, and
// function keys, cursor keys and Alt with any key 0.  Otherwise not_a_key.
int key_code_of(const INPUT_RECORD& record);
