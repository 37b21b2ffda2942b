// The dialogue: eleven numbers in, the ascending listing out, one key to end.
#pragma once

#include <cstdint>

// The number of turns, and the number the opening message shows.
constexpr std::int16_t KEY_COUNT = 11;
