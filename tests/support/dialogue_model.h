// An independent model of the whole dialogue on a pipe, written another way
// than the program (the number read of support/number_model, a std::set for
// the tree), for tests that compare the real program's bytes with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The program's texts, GB2312 with CR LF, from its message tables.
namespace texts {
inline const std::string opening =
    "\xC7\xEB\xCA\xE4\xC8\xEB"
    "11"
    "\xB8\xF6\xCA\xFD\r\n";
inline const std::string prompt = "\xC7\xEB\xCA\xE4\xC8\xEBK:";
inline const std::string heading =
    "\r\n\xD5\xE2\xB8\xF6\xB2\xE9\xD5\xD2\xCA\xF7\xB5\xC4\xD6\xD0\xD0\xF2\xB1\xE9\xC0\xFA\xBD\xE1\xB9\xFB\xCA\xC7:\r\n";
// The found and the miss message up to the number.
inline const std::string found = "\xB2\xE9\xD5\xD2\xB3\xC9\xB9\xA6K=";
inline const std::string missed = "\xB2\xE9\xD5\xD2\xCA\xA7\xB0\xDC!\xB2\xE5\xC8\xEB";
}  // namespace texts

// The keys the eleven turns insert, in turn order.
std::vector<std::int16_t> model_turn_keys(const std::string& input);

// Every byte the program writes for this input with output on a pipe.
std::string model_dialogue(const std::string& input);
