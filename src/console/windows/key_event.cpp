// Console input records to key codes; the rules are stated in the header.
#include "key_event.h"

#include "gb2312.h"

namespace {

constexpr int escape = 0x1B;

// Keys that only change what another key means.  An input method sends
// VK_PROCESSKEY while it composes; the character it makes comes after.
bool is_modifier_or_composing(WORD virtual_key)
{
    switch (virtual_key) {
        case VK_SHIFT:
        case VK_CONTROL:
        case VK_MENU:
        case VK_LSHIFT:
        case VK_RSHIFT:
        case VK_LCONTROL:
        case VK_RCONTROL:
        case VK_LMENU:
        case VK_RMENU:
        case VK_LWIN:
        case VK_RWIN:
        case VK_CAPITAL:
        case VK_NUMLOCK:
        case VK_SCROLL:
        case VK_PROCESSKEY:
            return true;
        default:
            return false;
    }
}

// Alt with a key sends an escape first on a terminal, and gives 0 there;
// so here too.  Right Alt with Ctrl is AltGr, which types characters.
bool alt_held_alone(DWORD control_keys)
{
    const bool alt = (control_keys & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
    const bool ctrl = (control_keys & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
    return alt && !ctrl;
}

// A digit typed on the keypad while Alt is held is part of a character
// being made (Alt and its decimal code).  With Num Lock off the keypad
// sends its cursor keys, told from the other cursor keys by their not
// being "enhanced".
bool is_keypad_digit(const KEY_EVENT_RECORD& key)
{
    const WORD virtual_key = key.wVirtualKeyCode;
    if (virtual_key >= VK_NUMPAD0 && virtual_key <= VK_NUMPAD9) {
        return true;
    }
    if ((key.dwControlKeyState & ENHANCED_KEY) != 0) {
        return false;
    }
    switch (virtual_key) {
        case VK_INSERT:
        case VK_END:
        case VK_DOWN:
        case VK_NEXT:
        case VK_LEFT:
        case VK_CLEAR:
        case VK_RIGHT:
        case VK_HOME:
        case VK_UP:
        case VK_PRIOR:
            return true;
        default:
            return false;
    }
}

int character_code(wchar_t character)
{
    if (character < 0x80) {
        return character;
    }
    return gb2312_lead_byte_of(character);
}

}  // namespace

int key_code_of(const INPUT_RECORD& record)
{
    if (record.EventType != KEY_EVENT) {
        return not_a_key;
    }
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    const wchar_t character = key.uChar.UnicodeChar;
    if (key.bKeyDown == FALSE) {
        // A character typed as Alt and digits on the keypad comes with the
        // release of Alt.
        if (key.wVirtualKeyCode == VK_MENU && character != 0) {
            return character_code(character);
        }
        return not_a_key;
    }
    const bool alt = alt_held_alone(key.dwControlKeyState);
    // Esc is a character, though some consoles (wine's on a terminal)
    // leave it out of the record.
    if (character == 0 && key.wVirtualKeyCode == VK_ESCAPE && !alt) {
        return escape;
    }
    if (character == 0) {
        if (is_modifier_or_composing(key.wVirtualKeyCode) || (alt && is_keypad_digit(key))) {
            return not_a_key;
        }
        return 0;
    }
    if (alt) {
        return 0;
    }
    return character_code(character);
}
