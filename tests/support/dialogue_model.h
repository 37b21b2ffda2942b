// An independent model of the whole dialogue on a pipe, written another way
// than the program (the number read of support/number_model, a std::set for
// the tree), for tests that compare the real program's bytes with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The keys the eleven turns insert, in turn order.
std::vector<std::int16_t> model_turn_keys(const std::string& input);

// Every byte the program writes for this input with output on a pipe.
std::string model_dialogue(const std::string& input);
