// The real program on thousands of seeded random inputs, biased toward the
// bytes that matter to the number read.  Each run is checked twice: against
// the invariants of any dialogue, read from the output alone (the keys
// valued by support/number_model), and byte for byte against the model of
// the whole dialogue in support/dialogue_model.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/dialogue_model.h"
#include "support/launcher.h"
#include "support/messages.h"
#include "support/number_model.h"
#include "support/test_helpers.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define BST_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BST_UNDER_SANITIZER 1
#endif
#endif

constexpr int shards = 8;
#ifdef BST_UNDER_SANITIZER
// A sanitized run costs some fifteen times a plain one, and the plain builds
// already run every seed: here a quarter of them keeps CI time modest.
constexpr int inputs_per_shard = 125;
#else
constexpr int inputs_per_shard = 500;
#endif

// ---- Inputs ------------------------------------------------------------------

class input_maker {
public:
    explicit input_maker(std::uint32_t seed) : random_(seed) {}

    // Half of the inputs are numbers and white space with a rare odd byte,
    // so that trees grow deep; the other half are a free mix of everything.
    std::string make()
    {
        std::string input;
        const bool mostly_numbers = one_in(2);
        const int pieces = below(mostly_numbers ? 30 : 18);
        std::vector<std::string> numbers;
        for (int i = 0; i < pieces; ++i) {
            if (!mostly_numbers || one_in(12)) {
                add_piece(input);
            } else if (i % 2 == 1) {
                add_space(input);
            } else if (!numbers.empty() && one_in(4)) {
                input += numbers[static_cast<std::size_t>(below(static_cast<int>(numbers.size())))];
            } else {
                numbers.push_back(number());
                input += numbers.back();
            }
        }
        return input;
    }

private:
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool one_in(int n) { return below(n) == 0; }
    char pick(const std::string& from) { return from[static_cast<std::size_t>(below(static_cast<int>(from.size())))]; }

    std::string digits(int count)
    {
        std::string run;
        for (int i = 0; i < count; ++i) {
            run += static_cast<char>('0' + below(10));
        }
        return run;
    }

    // A magnitude near one of the edges that the reader treats specially.
    std::string edge_number()
    {
        static const std::int64_t edges[] = {0, 32767, 32768, 65535, 65536, 429496729, 4294967295, 42949672950};
        const std::int64_t near = edges[below(static_cast<int>(std::size(edges)))] + below(7) - 3;
        std::string text = std::to_string(near < 0 ? -near : near);
        if (one_in(4)) {
            text.insert(0, static_cast<std::size_t>(below(12)), '0');
        }
        return text;
    }

    std::string number()
    {
        std::string sign;
        if (one_in(4)) {
            sign = one_in(5) ? "+" : "-";
        }
        switch (below(5)) {
            case 0:
                return sign + edge_number();
            case 1:
                return sign + digits(9 + below(16));  // long runs that overflow
            default:
                return sign + std::to_string(below(one_in(3) ? 100000 : 100));
        }
    }

    void add_space(std::string& input)
    {
        for (int n = 1 + below(3); n > 0; --n) {
            input += one_in(4) ? std::string("\r\n") : std::string(1, pick(" \t\n\v\f\r  \n"));
        }
    }

    void add_piece(std::string& input)
    {
        const int what = below(100);
        if (what < 40) {
            input += number();
        } else if (what < 70) {
            add_space(input);
        } else if (what < 76) {
            input += pick("+-");
        } else if (what < 82) {
            input += pick("abxXzK.,;");
        } else if (what < 87) {
            input += static_cast<char>(0x80 + below(0x80));
        } else if (what < 90) {
            input += one_in(2) ? "\xA3\xB1" : "\xA1\xA1";  // GB2312 full-width one, space
        } else if (what < 93) {
            input += '\r';
        } else if (what < 95) {
            input += '\x1A';
        } else {
            input += static_cast<char>(below(256));
        }
    }

    std::mt19937 random_;
};

// ---- What any dialogue must look like ------------------------------------------

struct turn {
    bool found;
    int key;
};

struct parsed_dialogue {
    std::vector<turn> turns;
    std::vector<int> listing;
};

// Reads the dialogue's shape from the output: the opening, eleven turns of a
// prompt and a search message, the heading and listing items to the end.
std::optional<parsed_dialogue> parse(const std::string& out)
{
    std::size_t at = 0;
    const auto take = [&](const std::string& text) {
        if (out.compare(at, text.size(), text) != 0) {
            return false;
        }
        at += text.size();
        return true;
    };
    const auto take_number = [&](int& value) {
        const std::size_t begin = at;
        if (at < out.size() && out[at] == '-') {
            ++at;
        }
        while (at < out.size() && out[at] >= '0' && out[at] <= '9') {
            ++at;
        }
        if (at == begin || out[at - 1] == '-' || at - begin > 6) {
            return false;
        }
        value = std::stoi(out.substr(begin, at - begin));
        return true;
    };
    parsed_dialogue d;
    if (!take(texts::opening)) {
        return std::nullopt;
    }
    for (int i = 0; i < 11; ++i) {
        turn t{};
        if (!take(texts::prompt)) {
            return std::nullopt;
        }
        t.found = take(texts::found);
        if ((!t.found && !take(texts::missed)) || !take_number(t.key) || !take("\r\n")) {
            return std::nullopt;
        }
        d.turns.push_back(t);
    }
    if (!take(texts::heading)) {
        return std::nullopt;
    }
    while (at < out.size()) {
        int key = 0;
        if (!take_number(key) || !take("  ")) {
            return std::nullopt;
        }
        d.listing.push_back(key);
    }
    return d;
}

// The key a read stores for this digit string, with or without a minus.
std::int64_t key_of(const std::string& run, bool minus)
{
    return model_one_read((minus ? "-" : "") + run, 0).value;
}

// Every key that a read of this input could store: that of each signed digit
// run, and since the digits after an overflowing one make up the next
// number, that of every tail of a run.  Plus 0, the value before any read
// has stored one.
std::set<std::int64_t> possible_keys(const std::string& input)
{
    const std::string text = model_text(input);
    std::set<std::int64_t> keys{0};
    constexpr const char* digits = "0123456789";
    for (std::size_t begin = text.find_first_of(digits); begin != std::string::npos;) {
        const std::size_t end = std::min(text.find_first_not_of(digits, begin), text.size());
        const bool minus = begin > 0 && text[begin - 1] == '-';
        keys.insert(key_of(text.substr(begin, end - begin), minus));
        for (std::size_t tail = begin + 1; tail < end; ++tail) {
            keys.insert(key_of(text.substr(tail, end - tail), false));
        }
        begin = text.find_first_of(digits, end);
    }
    return keys;
}

void check_invariants(const std::string& input, const std::string& out)
{
    EXPECT_EQ(count_of(out, texts::prompt), 11U);
    EXPECT_EQ(count_of(out, texts::found) + count_of(out, texts::missed), 11U);
    const std::optional<parsed_dialogue> d = parse(out);
    ASSERT_TRUE(d.has_value()) << "not a whole dialogue";
    std::set<int> seen;
    for (const turn& t : d->turns) {
        EXPECT_EQ(t.found, seen.count(t.key) == 1) << "key " << t.key << ": found exactly when repeated";
        seen.insert(t.key);
    }
    for (std::size_t i = 1; i < d->listing.size(); ++i) {
        EXPECT_LT(d->listing[i - 1], d->listing[i]) << "the listing is not strictly ascending";
    }
    EXPECT_EQ(std::set<int>(d->listing.begin(), d->listing.end()), seen) << "the listing is not the keys inserted";
    const std::set<std::int64_t> possible = possible_keys(input);
    for (const int key : d->listing) {
        EXPECT_EQ(possible.count(key), 1U) << "key " << key << " comes from no number of the input";
    }
}

// ---- The runs ----------------------------------------------------------------------

class RandomDialogue : public testing::TestWithParam<int> {};

TEST_P(RandomDialogue, KeepsItsInvariantsAndMatchesTheModel)
{
    const int shard = GetParam();
    int failures = 0;
    for (int i = 0; i < inputs_per_shard && failures < 3; ++i) {
        const auto seed = static_cast<std::uint32_t>(shard * inputs_per_shard + i);
        const std::string input = input_maker(seed).make();
        launch_options options;
        // A pipe hands the program the bytes in pieces of its own making.
        options.input = i % 4 == 0 ? stream_kind::pipe : stream_kind::file;
        const run_result run = run_bst(input, options);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", input " + testing::PrintToString(input));
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.errors, "");
        check_invariants(input, run.output);
        EXPECT_EQ(run.output, model_dialogue(input));
        failures += HasFailure() ? 1 : 0;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomDialogue, testing::Range(0, shards));

// The invariant checks themselves, on outputs that break them.
TEST(RandomDialogueChecks, CatchBrokenDialogues)
{
    const std::string good = model_dialogue("5 3 5 -1\n");
    const auto invariant_failures = [](const std::string& input, const std::string& out) {
        testing::TestPartResultArray results;
        {
            testing::ScopedFakeTestPartResultReporter reporter(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            check_invariants(input, out);
        }
        return results.size();
    };
    EXPECT_EQ(invariant_failures("5 3 5 -1\n", good), 0);
    // A repeat reported as a miss, a listing out of order, a key from nowhere.
    std::string repeat_missed = good;
    repeat_missed.replace(repeat_missed.find(texts::found + "5"), texts::found.size(), texts::missed);
    EXPECT_GT(invariant_failures("5 3 5 -1\n", repeat_missed), 0);
    std::string unordered = good;
    unordered.replace(unordered.find("-1  3  5  "), 10, "3  -1  5  ");
    EXPECT_GT(invariant_failures("5 3 5 -1\n", unordered), 0);
    EXPECT_GT(invariant_failures("7 3 7 -1\n", good), 0);
    EXPECT_GT(invariant_failures("5 3 5 -1\n", good.substr(0, good.size() - 1)), 0);
}

// The model on the cases whose bytes are fixed by hand elsewhere.
TEST(RandomDialogueChecks, ModelAgreesWithHandWrittenKeys)
{
    using keys = std::vector<std::int16_t>;
    EXPECT_EQ(model_turn_keys("12abc"), keys(11, 12));
    EXPECT_EQ(model_turn_keys(""), keys(11, 0));
    EXPECT_EQ(model_turn_keys("- 5"), (keys{0, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}));
    EXPECT_EQ(model_turn_keys("429496729612 -4294967296 40000 \r\n65535\x1A 7"),
              (keys{-1, 12, 0, -25536, -1, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(model_turn_keys("0x10"), keys(11, 0));
    EXPECT_EQ(model_turn_keys("+-5 -+5"), (keys{0, -5, -5, 5, 5, 5, 5, 5, 5, 5, 5}));
}

}  // namespace
