// What the page provides to the program: the functions of page_bridge.js,
// imported by the WebAssembly module.  The page owns the terminal, the
// line editing at the prompts, the input file and the saved output; the
// backend only moves bytes across.  The two marked "waits" suspend the
// program (Asyncify) until the page answers, so the page never freezes.
#pragma once

#include <cstddef>

extern "C" {

// Hands bytes of the program's standard output (stream 1) or standard
// error (stream 2) to the page.
void bst_page_write(int stream, const char* bytes, std::size_t size);

// Waits: fills buffer with up to size bytes of standard input, once at
// least one has come; 0 at the end of the input.
std::size_t bst_page_read_input(unsigned char* buffer, std::size_t size);

// Gives back the last count bytes read, where the input is a file.
void bst_page_unread_input(std::size_t count);

// Turns the terminal's line editing off and drops what was typed so far.
void bst_page_begin_key_wait();

// Waits: the next byte the terminal sends for a key, or -1 when none came
// within timeout_ms (-1: no limit).
int bst_page_next_key_byte(int timeout_ms);

// Drops what the key left behind, so that nothing spills into a new run.
void bst_page_end_key_wait();

// The first byte of the GB2312 code of one UTF-8 character, or 0.
int bst_page_gb2312_lead_byte(const unsigned char* utf8, std::size_t size);
}
