// The seam between the console's shared code and the platform backend that
// the build picks (posix/ or windows/).  A backend provides the primitives
// below, and console_prepare_key and console_read_key of console.h; the
// shared code provides console_print, console_read_number and console_flush.
#pragma once

#include <cstddef>

// Whether standard output is a console (a terminal) rather than a file or a
// pipe.  Asked once, before the first message.
bool stdout_is_console();

// Shows one GB2312 message on the console at once, in whatever character
// set the console shows.
void show_on_console(const char* gb2312, std::size_t size);

// Writes all of the bytes to standard output as they are.  Errors (output
// closed or full) cannot be reported and must not stop the dialogue, so the
// bytes are then dropped.
void write_stdout(const char* bytes, std::size_t size);

// Reads some of standard input's bytes into buffer, waiting until at least
// one has come; returns how many, or 0 at the end of the input or when it
// cannot be read at all.
std::size_t read_stdin(unsigned char* buffer, std::size_t size);

// Moves standard input's position back by count bytes, so that its next
// reader gets them again; does nothing where it cannot seek (a pipe, a
// terminal, a console).
void unread_stdin(std::size_t count);

// Writes out everything console_print has kept back; the backend calls it
// before it waits for the key.
void console_flush();
