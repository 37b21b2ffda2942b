#include "support/dialogue_model.h"

#include <set>

namespace {

constexpr int turns = 11;
constexpr std::uint64_t largest_magnitude = 4294967295;

// The text the reads see: nothing from 0x1A on.
std::string text_of(const std::string& input)
{
    return input.substr(0, input.find('\x1A'));
}

std::int16_t low_16_bits(std::int64_t v)
{
    const auto low = static_cast<std::uint16_t>(static_cast<std::uint64_t>(v) & 0xFFFF);
    return static_cast<std::int16_t>(low >= 0x8000 ? static_cast<int>(low) - 0x10000 : low);
}

}  // namespace

std::vector<std::int16_t> model_turn_keys(const std::string& input)
{
    const std::string text = text_of(input);
    std::size_t at = 0;
    std::int16_t key = 0;
    std::vector<std::int16_t> keys;
    for (int turn = 0; turn < turns; ++turn) {
        std::size_t p = text.find_first_not_of(" \t\n\v\f\r", at);
        if (p == std::string::npos) {
            at = text.size();
        } else {
            const bool minus = text[p] == '-';
            if (minus || text[p] == '+') {
                ++p;
            }
            std::uint64_t magnitude = 0;
            std::size_t q = p;
            bool overflow = false;
            while (q < text.size() && text[q] >= '0' && text[q] <= '9' && !overflow) {
                magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[q++] - '0');
                overflow = magnitude > largest_magnitude;
            }
            if (overflow) {
                key = minus ? 0 : -1;
            } else if (q > p) {
                const auto m = static_cast<std::int64_t>(magnitude);
                key = low_16_bits(minus ? -m : m);
            }
            at = q;
        }
        keys.push_back(key);
    }
    return keys;
}

std::string model_dialogue(const std::string& input)
{
    std::string out = texts::opening;
    std::set<std::int16_t> tree;
    for (const std::int16_t key : model_turn_keys(input)) {
        const bool is_new = tree.insert(key).second;
        out += texts::prompt + (is_new ? texts::missed : texts::found) + std::to_string(key) + "\r\n";
    }
    out += texts::heading;
    for (const std::int16_t key : tree) {
        out += std::to_string(key) + "  ";
    }
    return out;
}
