// The seam between the console's shared code and the platform backend that
// the build picks (posix/, windows/ or dos/).  A backend provides the primitives
// below, and console_prepare_key and console_read_key of console.h; the
// shared code provides console_print, console_read_number, console_flush
// and status_without_key.
#pragma once

#include <cstddef>

// Whether standard output is a console (a terminal) rather than a file or a
// pipe.  Asked once, before the first message.
bool stdout_is_console();

// Shows one GB2312 message on the console at once, in whatever character
// set the console shows; false as for write_stdout.
bool show_on_console(const char* gb2312, std::size_t size);

// Writes all of the bytes to standard output as they are, waiting out a
// momentary refusal (an interrupted or a non-blocking write).  Returns false
// when the output has failed for good (closed, full, an I/O error); the rest
// of the bytes are then dropped.
bool write_stdout(const char* bytes, std::size_t size);

// Writes one line to standard error naming why the last write_stdout
// failed: "bst: standard output: " and the reason.
void report_output_error();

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

// The status to exit with where no key can be read: 0, or 1 once the output
// has failed, so that a script without a terminal sees the loss.
int status_without_key();
