// A model of the number read, written another way than the program's
// reader (string searches over the text, digit strings compared for
// overflow, 64-bit arithmetic for the value).  The dialogue model, the
// random dialogues and the fuzz target all judge the reader by it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class model_outcome { stored, no_digit, end_of_input };

struct model_read {
    model_outcome outcome;
    std::int16_t value;    // when stored
    std::size_t after;     // where the read leaves the text
    std::size_t examined;  // the last byte it looked at; text.size() for the end
};

// The input as the reads see it: everything before the first 0x1A.
std::string model_text(std::string_view input);

// One read of the text from position at.
model_read model_one_read(const std::string& text, std::size_t at);
