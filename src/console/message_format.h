// Turns a message's format string into the bytes that go out.
#pragma once

#include <cstddef>
#include <cstdint>

// Room for any of the program's messages once formatted.
constexpr std::size_t message_capacity = 256;

// Copies format into out, writing value in decimal (a minus sign when
// negative, no padding) in place of "%d" and CR LF in place of each "\n".
// Returns the number of bytes written; stops short rather than pass
// message_capacity.
std::size_t format_message(const char* format, std::int16_t value, char (&out)[message_capacity]);
