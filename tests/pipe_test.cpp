// The real program with its input from a file or a pipe and its output on a
// pipe, compared byte for byte.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/dialogue_model.h"
#include "support/launcher.h"
#include "support/messages.h"
#include "support/test_helpers.h"

namespace {

using texts::found;
using texts::heading;
using texts::missed;
using texts::opening;
using texts::prompt;

// The whole output for the turns described as "+K" (K missed and
// inserted) or "=K" (K found), "=Kx9" for nine such turns, and the listing.
std::string dialogue(const std::string& turns, const std::string& listing)
{
    std::string out = opening;
    std::istringstream words(turns);
    for (std::string word; words >> word;) {
        const auto times = word.find('x');
        const int count = times == std::string::npos ? 1 : std::stoi(word.substr(times + 1));
        const std::string message = (word[0] == '+' ? missed : found) + word.substr(1, times - 1) + "\r\n";
        for (int i = 0; i < count; ++i) {
            out += prompt + message;
        }
    }
    return out + heading + listing;
}

TEST(Pipe, WorkedExampleFromAFile)
{
    const run_result run = run_bst(read_test_data("worked_example.in"));
    EXPECT_EQ(run.output, read_test_data("worked_example.out"));
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_FALSE(run.timed_out);
}

TEST(Pipe, WorkedExampleThroughAPipeAndOnOneLine)
{
    launch_options through_pipe;
    through_pipe.input = stream_kind::pipe;
    EXPECT_EQ(run_bst(read_test_data("worked_example.in"), through_pipe).output, read_test_data("worked_example.out"));
    EXPECT_EQ(run_bst("50 30 70 30 20 40 60 80 10 90 70\n", through_pipe).output, read_test_data("worked_example.out"));
}

TEST(Pipe, TheCompositionHelperMatchesTheExpectedFile)
{
    EXPECT_EQ(dialogue("+50 +30 +70 =30 +20 +40 +60 +80 +10 +90 =70", "10  20  30  40  50  60  70  80  90  "),
              read_test_data("worked_example.out"));
}

struct dialogue_case {
    const char* what;
    std::string input;
    std::string turns;
    std::string listing;
};

void PrintTo(const dialogue_case& c, std::ostream* out)
{
    *out << c.what;
}

class Dialogue : public testing::TestWithParam<dialogue_case> {};

TEST_P(Dialogue, WritesExactlyTheseBytes)
{
    const dialogue_case& c = GetParam();
    const run_result run = run_bst(c.input);
    EXPECT_EQ(run.output, dialogue(c.turns, c.listing)) << c.what;
    EXPECT_EQ(run.exit_status, 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Dialogue,
    testing::Values(dialogue_case{"a letter repeats the last number", "12abc\n", "+12 =12x10", "12  "},
                    dialogue_case{"decimal only", "0x10\n", "+0 =0x10", "0  "},
                    dialogue_case{"leading zeros", "007 7\n", "+7 =7x10", "7  "},
                    dialogue_case{"no first number: 0 is inserted", "", "+0 =0x10", "0  "},
                    dialogue_case{"a lone sign stores nothing", "- 5\n", "+0 +5 =5x9", "0  5  "},
                    dialogue_case{"input ends early", "1\n2\n3\n", "+1 +2 +3 =3x8", "1  2  3  "},
                    dialogue_case{"wrap-around sorts first", "40000 1\n", "+-25536 +1 =1x9", "-25536  1  "},
                    dialogue_case{"signed extremes", "32767 -32768 65535\n", "+32767 +-32768 +-1 =-1x8",
                                  "-32768  -1  32767  "},
                    dialogue_case{"overflow leaves the digits after it", "429496729612\n", "+-1 +12 =12x9", "-1  12  "},
                    dialogue_case{"Ctrl-Z ends the input", "1 2\x1A 3 4\n", "+1 +2 =2x9", "1  2  "},
                    dialogue_case{"CR LF line ends", "5\r\n-3\r\n", "+5 +-3 =-3x9", "-3  5  "},
                    dialogue_case{"a twelfth number is never read", "1 2 3 4 5 6 7 8 9 10 11 12\n",
                                  "+1 +2 +3 +4 +5 +6 +7 +8 +9 +10 +11", "1  2  3  4  5  6  7  8  9  10  11  "},
                    dialogue_case{"full-width digits are not digits", "3 \xA3\xB4\n", "+3 =3x10", "3  "}));

// (bst; cat) < file: the program reads ahead in blocks, and gives back what
// it read but did not use, so that the next reader of the same open file
// continues just after the last byte the dialogue used.
struct rest_case {
    const char* what;
    std::string input;
    std::string rest;  // what the next reader gets
};

void PrintTo(const rest_case& c, std::ostream* out)
{
    *out << c.what;
}

const std::string eleven_numbers = "1 2 3 4 5 6 7 8 9 10 11";

// 1 to count, each after 1000 spaces: eleven of them take several reads.
std::string spread_out(int count)
{
    std::string spread;
    for (int n = 1; n <= count; ++n) {
        spread += std::string(1000, ' ') + std::to_string(n);
    }
    return spread;
}

class LeftInTheFile : public testing::TestWithParam<rest_case> {};

TEST_P(LeftInTheFile, IsWhatTheNextReaderGets)
{
    const rest_case& c = GetParam();
    const run_result run = run_bst(c.input);
    EXPECT_EQ(run.rest_of_input, c.rest) << c.what;
    EXPECT_EQ(run.exit_status, 0) << c.what;
}

// The same input through a pipe, which cannot give anything back: the
// dialogue is the file's, byte for byte, and the program ends as usual.
TEST_P(LeftInTheFile, ThroughAPipeTheDialogueIsTheSame)
{
    const rest_case& c = GetParam();
    launch_options through_pipe;
    through_pipe.input = stream_kind::pipe;
    const run_result piped = run_bst(c.input, through_pipe);
    EXPECT_EQ(piped.output, run_bst(c.input).output) << c.what;
    EXPECT_EQ(piped.exit_status, 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, LeftInTheFile,
    testing::Values(rest_case{"a twelfth number and text", eleven_numbers + " 12\ntext after\n", " 12\ntext after\n"},
                    rest_case{"the line end after the eleventh number", eleven_numbers + "\n", "\n"},
                    rest_case{"more than one read after the numbers", eleven_numbers + "\n" + std::string(10000, 'x'),
                              "\n" + std::string(10000, 'x')},
                    rest_case{"numbers spread over several reads", spread_out(12), std::string(1000, ' ') + "12"},
                    rest_case{"a letter that stopped the reads", "12abc\n", "abc\n"},
                    rest_case{"Ctrl-Z after the eleventh number", eleven_numbers + "\x1A rest\n", "\x1A rest\n"},
                    rest_case{"Ctrl-Z before the eleventh number", "1 2\x1A 3 4\n", "\x1A 3 4\n"},
                    rest_case{"fewer than eleven numbers: nothing to give back", "1 2 3\n", ""},
                    rest_case{"an empty file", "", ""}));

// A program at the other end of the pipes answers each prompt only once it
// has seen it: the prompt must not sit in a buffer while the program waits.
TEST(Pipe, EachPromptArrivesBeforeTheProgramWaits)
{
    launch_options options;
    options.input = stream_kind::pipe;
    options.keep_input_open = true;
    bst_session session;
    launch(session, options);
    for (int turn = 1; turn <= 11; ++turn) {
        ASSERT_TRUE(wait_for_output(session, prompt)) << "no prompt for turn " << turn << ": " << session.output;
        send_input(session, std::to_string(turn * 7 % 11) + "\n");
    }
    EXPECT_TRUE(wait_for_output(session, "10  "));
    end_input(session);
    const auto end = wait_end(session);
    EXPECT_TRUE(end && end->kind == process_event::exited && end->value == 0) << describe(end);
}

TEST(Pipe, NoTerminalMeansNoWait)
{
    const run_result run = run_bst("1 2 3 4 5 6 7 8 9 10 11\n");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_LT(run.seconds, 2.0);
}

}  // namespace
