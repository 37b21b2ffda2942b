// The input ending at every byte of the worked example: each run must still
// be a whole dialogue (the opening, eleven turns, the heading, the listing)
// that ends at once with status 0.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/dialogue_model.h"
#include "support/launcher.h"
#include "support/messages.h"
#include "support/test_helpers.h"

namespace {

void run_every_truncation(const std::string& whole, stream_kind kind)
{
    ASSERT_GT(whole.size(), 30U);
    for (std::size_t length = 0; length <= whole.size(); ++length) {
        const std::string input = whole.substr(0, length);
        SCOPED_TRACE("input " + testing::PrintToString(input));
        launch_options options;
        options.input = kind;
        const run_result run = run_bst(input, options, std::chrono::seconds{5});
        ASSERT_FALSE(run.timed_out);
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(count_of(run.output, texts::prompt), 11U);
        EXPECT_EQ(count_of(run.output, texts::heading), 1U);
        // The turns the input could not fill repeat its last number, so the
        // listing is the model's to the byte.
        EXPECT_EQ(run.output, model_dialogue(input));
    }
}

TEST(Truncation, FromAFileAtEveryByte)
{
    run_every_truncation(read_test_data("worked_example.in"), stream_kind::file);
}

// Through a pipe the end comes in a read of its own, after the last bytes.
TEST(Truncation, ThroughAPipeAtEveryByte)
{
    run_every_truncation(read_test_data("worked_example.in"), stream_kind::pipe);
}

// With CR LF line ends the input can also end between the CR and the LF.
TEST(Truncation, CrLfLineEndsAtEveryByte)
{
    run_every_truncation(lf_as_cr_lf(read_test_data("worked_example.in")), stream_kind::file);
}

// Two truncations worked by hand, so that the model is not its own judge.
TEST(Truncation, HandWorkedCases)
{
    const std::string whole = read_test_data("worked_example.in");
    const std::string in_the_fourth_number = whole.substr(0, whole.find("30\n20") + 1);  // ...70\n3
    std::string expected = texts::opening;
    for (const char* key : {"50", "30", "70", "3"}) {
        expected += texts::prompt + texts::missed + key + "\r\n";
    }
    for (int turn = 5; turn <= 11; ++turn) {
        expected += texts::prompt + texts::found + "3\r\n";
    }
    expected += texts::heading + "3  30  50  70  ";
    EXPECT_EQ(run_bst(in_the_fourth_number).output, expected);

    const std::string in_the_first_number = whole.substr(0, 1);  // 5
    expected = texts::opening + texts::prompt + texts::missed + "5\r\n";
    for (int turn = 2; turn <= 11; ++turn) {
        expected += texts::prompt + texts::found + "5\r\n";
    }
    expected += texts::heading + "5  ";
    EXPECT_EQ(run_bst(in_the_first_number).output, expected);
}

}  // namespace
