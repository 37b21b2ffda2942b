// The model of the whole dialogue, built on the model of the number read.
#include "support/dialogue_model.h"

#include <set>

#include "support/messages.h"
#include "support/number_model.h"

namespace {

constexpr int turns = 11;

}  // namespace

std::vector<std::int16_t> model_turn_keys(const std::string& input)
{
    const std::string text = model_text(input);
    std::size_t at = 0;
    // Not reset between turns: a read that stores nothing leaves it as it was.
    std::int16_t key = 0;
    std::vector<std::int16_t> keys;
    for (int turn = 0; turn < turns; ++turn) {
        const model_read read = model_one_read(text, at);
        if (read.outcome == model_outcome::stored) {
            key = read.value;
        }
        at = read.after;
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
