// The primitives of one platform: the seam between the console's shared code
// (console.cpp, which implements console.h) and the backend folder that the
// build picks (posix/, windows/, dos/, web/).  The shared code calls these and
// decides everything else itself: when to flush, what an output error prints,
// which status stands for "no key".  A backend calls nothing above this file.
#pragma once

#include <cstddef>

// The portable helpers a backend may use: the decoder for keys that arrive
// as terminal bytes, and message_capacity, the size of the largest message.
#include "key_decoder.h"
#include "message_format.h"

// --- Standard output -----------------------------------------------------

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

// Why the last write to standard output failed, in the platform's words
// ("No space left on device"), with no line end.
const char* output_error_reason();

// Writes the text and the platform's line end to standard error, as far as
// it can: there is nowhere left to report a failure of its own.
void write_error_line(const char* text, std::size_t size);

// --- Standard input ------------------------------------------------------

// Reads some of standard input's bytes into buffer, waiting until at least
// one has come; returns how many, or 0 at the end of the input or when it
// cannot be read at all.
std::size_t read_stdin(unsigned char* buffer, std::size_t size);

// Moves standard input's position back by count bytes, so that its next
// reader gets them again; does nothing where it cannot seek (a pipe, a
// terminal, a console).
void unread_stdin(std::size_t count);

// --- The key -------------------------------------------------------------

// Puts the console into key mode and drops the keys typed so far.  Returns
// false where no key can be read at all (no terminal, or one that keeps its
// settings); the console is then as it was.
bool begin_key_wait();

// Waits for one key press after a begin_key_wait that returned true, and
// returns its code, 0 to 255; 0 too when the console went away first, as
// for a key without a code of its own.  The console is back as it was found
// afterwards, on every way out.
int wait_for_key();
