// The command line a DOS test helper is given: the tail in its program
// segment prefix, its length at 80h and its text from 81h.  Blanks alone
// are no argument: FreeCOM leaves one where it took out a redirection.
#pragma once

#include <cstdint>

// Copies up to size bytes of the tail into text; returns how many.
inline std::uint16_t read_command_tail(char* text, std::uint16_t size)
{
    std::uint16_t length = 0;
    asm("movzbw 0x80, %0" : "=r"(length));
    if (length > size) {
        length = size;
    }
    for (std::uint16_t i = 0; i < length; ++i) {
        std::uint16_t c = 0;
        asm("movzbw 0x81(%1), %0" : "=r"(c) : "r"(static_cast<std::uint32_t>(i)));
        text[i] = static_cast<char>(c);
    }
    return length;
}

// The first character of the tail that is not a blank, or 0 when there is
// none: the one-letter argument of a helper that takes one.
inline char first_argument_character()
{
    char text[127] = {};
    const std::uint16_t length = read_command_tail(text, sizeof text);
    for (std::uint16_t i = 0; i < length; ++i) {
        if (text[i] != ' ' && text[i] != '\t') {
            return text[i];
        }
    }
    return 0;
}
