// The console: the program's only door to the platform.  The tree and the
// dialogue write, read numbers and wait for the key through these functions
// alone; everything that touches a file descriptor, the terminal or a
// character set lives behind them.
#pragma once

#include <cstdint>

// Writes one GB2312 message to standard output.  format holds at most one
// "%d", which writes value in decimal; each "\n" goes out as CR LF.
void console_print(const char* format, std::int16_t value = 0);

// Reads one number from standard input into value, by the rules in
// console/decimal_reader.h; a read that finds no number leaves value as it
// was.  All output is flushed before the program waits for input.
void console_read_number(std::int16_t& value);

// Called once the last number is read.  Hands the bytes read ahead of it
// back to standard input where it can seek (a file), as a stdio program does
// at exit, so that the next reader of the same open file continues just
// after the last byte used.  From a pipe or a terminal they are gone.
void console_end_input();

// Puts the terminal into key mode and drops the keys typed so far.  Called
// before the text that the key answers is written, so that no key pressed
// once that text is on the screen can be lost.
void console_prepare_key();

// Waits for one key press and returns its code, 0 to 255; keys that send an
// escape sequence give 0.  Returns at once when there is no terminal to
// press a key on: 0, or 1 when standard output could not be written.  The
// terminal is back as it was found afterwards.
int console_read_key();
