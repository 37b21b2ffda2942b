// The number read: one decimal "%d" conversion from a text stream, with the
// exact rules the dialogue depends on.
//
// - White space before the number is skipped, across lines: 0x09 to 0x0D and
//   0x20.  Bytes from 0x80 up are never white space.
// - Then an optional '+' or '-' and decimal digits.  The first byte that is
//   not a digit ends the number and stays unread.
// - The digits accumulate as an unsigned 32-bit magnitude, negated for '-';
//   the value stored is its low 16 bits (40000 is stored as -25536).
// - Overflow: the digit that would take the magnitude past 4294967295 is
//   consumed and ends the number; -1 is stored for a positive number and 0
//   for a negative one.  The digits after it stay unread.
// - No digit at all: nothing is stored, the byte that stopped the read stays
//   unread, and a sign read before it is consumed.
// - End of input: nothing is stored.
//
// 0x1A (Ctrl-Z) ends the input, and once ended the input stays ended.  A
// carriage return is white space like the rest: dropping it instead would
// glue "50" CR "30" into 5030, and CR LF line ends read the same either way.
#pragma once

#include <cstdint>

enum class read_outcome { stored, no_digit, end_of_input };

// A window onto the input: next..end are the bytes not yet looked at.
struct text_stream {
    const unsigned char* next;
    const unsigned char* end;
    bool ended;
    // Points next..end at the following bytes (at least one) and returns
    // true, or returns false at the end of the input.  nullptr when the
    // window already holds the whole input.
    bool (*refill)(text_stream& stream);
};

constexpr int end_of_text = -1;

// The next byte of text, or end_of_text; it stays unread.
int text_peek(text_stream& stream);

// Consumes the byte that text_peek has just returned.
void text_skip(text_stream& stream);

read_outcome read_decimal(text_stream& stream, std::int16_t& value);
