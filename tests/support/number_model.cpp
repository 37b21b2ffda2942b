// The model of the number read; see the header.
#include "support/number_model.h"

#include <algorithm>

namespace {

constexpr const char* spaces = "\t\n\v\f\r ";
constexpr const char* digits = "0123456789";
constexpr std::string_view largest_magnitude = "4294967295";

// Where in a digit run the digit that overflows 32 bits is, found by
// comparing digit strings: past the leading zeros, a magnitude of
// 4294967295 or less has at most ten digits and, with ten, is not greater
// than "4294967295" as a string.  npos when none overflows.
std::size_t overflowing_digit(const std::string& run)
{
    const std::size_t zeros = std::min(run.find_first_not_of('0'), run.size());
    const std::string_view significant = std::string_view(run).substr(zeros);
    const std::size_t length = largest_magnitude.size();
    if (significant.size() > length) {
        return zeros + (significant.substr(0, length) > largest_magnitude ? length - 1 : length);
    }
    if (significant.size() == length && significant > largest_magnitude) {
        return zeros + length - 1;
    }
    return std::string::npos;
}

// Two's complement modulo 2^16, spelled out.
std::int16_t low_16_bits(std::int64_t v)
{
    v = ((v % 65536) + 65536) % 65536;
    return static_cast<std::int16_t>(v >= 32768 ? v - 65536 : v);
}

}  // namespace

std::string model_text(std::string_view input)
{
    return std::string(input.substr(0, input.find('\x1A')));
}

model_read model_one_read(const std::string& text, std::size_t at)
{
    std::size_t p = text.find_first_not_of(spaces, at);
    if (p == std::string::npos) {
        return {model_outcome::end_of_input, 0, text.size(), text.size()};
    }
    const bool minus = text[p] == '-';
    if (text[p] == '-' || text[p] == '+') {
        ++p;
    }
    if (p == text.size()) {
        return {model_outcome::end_of_input, 0, p, p};
    }
    const std::size_t run_end = std::min(text.find_first_not_of(digits, p), text.size());
    if (run_end == p) {
        return {model_outcome::no_digit, 0, p, p};
    }
    const std::string run = text.substr(p, run_end - p);
    const std::size_t overflow_at = overflowing_digit(run);
    if (overflow_at != std::string::npos) {
        const std::size_t digit = p + overflow_at;
        return {model_outcome::stored, static_cast<std::int16_t>(minus ? 0 : -1), digit + 1, digit};
    }
    std::uint64_t magnitude = 0;
    for (const char c : run) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
    }
    const auto signed_magnitude = static_cast<std::int64_t>(magnitude);
    return {model_outcome::stored, low_16_bits(minus ? -signed_magnitude : signed_magnitude), run_end, run_end};
}
