// The real program where a user's machine is unkind: standard output closed
// or full, standard input closed or a directory, a locale that does not
// exist, TERM unset or dumb, a terminal whose settings cannot be changed.
// In each it must finish its dialogue without a crash or a hang, write no
// byte it does not have (standard error stays empty), and exit 0 when no key
// can be read.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/dialogue_model.h"
#include "support/run_bst.h"

namespace {

std::string worked_example_input()
{
    std::ifstream file(std::string(BST_TEST_DATA) + "/worked_example.in", std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The locale variables that could outrank a test's own choice.
const std::vector<std::string> plain_locale = {"LC_ALL", "LC_CTYPE", "LANG=C"};
const std::vector<std::string> bogus_locale = {"LC_ALL", "LC_CTYPE", "LANG=xx_YY.bogus"};

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct hostile_case {
    const char* what;
    input_kind input;
    output_kind output;
    std::vector<std::string> environment;
    bool terminal;     // a controlling terminal to read the key from
    std::string keys;  // typed there once the program waits for the key
    int exit_status;
};

void PrintTo(const hostile_case& c, std::ostream* out)
{
    *out << c.what;
}

class Hostile : public testing::TestWithParam<hostile_case> {};

// The dialogue appears, exactly, wherever standard output is a pipe or the
// terminal, and nowhere else.
TEST_P(Hostile, FinishesQuietlyAndExitsAsItShould)
{
    const hostile_case& c = GetParam();
    run_options options;
    options.input = c.input;
    options.output = c.output;
    options.environment = c.environment;
    options.controlling_terminal = c.terminal;
    options.keys = c.keys;
    const std::string input = worked_example_input();
    const run_result run = run_bst(input, options);

    const bool no_input = c.input == input_kind::closed || c.input == input_kind::directory;
    const std::string dialogue = model_dialogue(no_input ? "" : input);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_status, c.exit_status);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.output, c.output == output_kind::pipe ? dialogue : "");
    EXPECT_EQ(run.terminal_output, c.output == output_kind::terminal ? dialogue : "");
}

constexpr input_kind from_file = input_kind::file;
constexpr input_kind from_closed = input_kind::closed;
constexpr input_kind from_directory = input_kind::directory;
constexpr output_kind to_pipe = output_kind::pipe;
constexpr output_kind to_closed = output_kind::closed;
constexpr output_kind to_full = output_kind::full_device;
constexpr output_kind to_terminal = output_kind::terminal;

// With no terminal at all nobody can press a key, so the status is 0.
INSTANTIATE_TEST_SUITE_P(
    NoTerminal, Hostile,
    testing::Values(hostile_case{"stdout closed", from_file, to_closed, plain_locale, false, "", 0},
                    hostile_case{"stdout /dev/full", from_file, to_full, plain_locale, false, "", 0},
                    hostile_case{"stdin closed", from_closed, to_pipe, plain_locale, false, "", 0},
                    hostile_case{"stdin a directory", from_directory, to_pipe, plain_locale, false, "", 0},
                    hostile_case{"stdin and stdout closed", from_closed, to_closed, plain_locale, false, "", 0},
                    hostile_case{"LANG does not exist", from_file, to_pipe, bogus_locale, false, "", 0},
                    hostile_case{
                        "LC_ALL does not exist", from_file, to_pipe, {"LANG", "LC_ALL=xx_YY.bogus"}, false, "", 0},
                    hostile_case{"TERM unset", from_file, to_pipe, plus(plain_locale, {"TERM"}), false, "", 0},
                    hostile_case{"TERM dumb", from_file, to_pipe, plus(plain_locale, {"TERM=dumb"}), false, "", 0}));

// With a controlling terminal the key is read from it (Enter gives 13).  On a
// locale whose character set lacks Chinese (C, or one that does not exist
// and so falls back to C) the terminal shows the GB2312 bytes as they are.
INSTANTIATE_TEST_SUITE_P(
    WithATerminal, Hostile,
    testing::Values(hostile_case{"LANG does not exist, output on the terminal", from_file, to_terminal, bogus_locale,
                                 true, "\r", 13},
                    hostile_case{"LC_ALL does not exist, output on the terminal",
                                 from_file,
                                 to_terminal,
                                 {"LANG", "LC_ALL=xx_YY.bogus"},
                                 true,
                                 "\r",
                                 13},
                    hostile_case{"TERM unset, output on the terminal", from_file, to_terminal,
                                 plus(plain_locale, {"TERM"}), true, "\r", 13},
                    hostile_case{"TERM dumb, output on the terminal", from_file, to_terminal,
                                 plus(plain_locale, {"TERM=dumb"}), true, "q", 'q'},
                    hostile_case{"stdin closed", from_closed, to_pipe, plain_locale, true, "\r", 13},
                    hostile_case{"stdin a directory", from_directory, to_pipe, plain_locale, true, "\r", 13},
                    hostile_case{"stdout /dev/full", from_file, to_full, plain_locale, true, "\r", 13},
                    // Nothing may reach the terminal: output the user closed must not
                    // find its way into a file the program opens later.
                    hostile_case{"stdout closed", from_file, to_closed, plain_locale, true, "\r", 13},
                    hostile_case{"stdin and stdout closed", from_closed, to_closed, plain_locale, true, "\r", 13}));

// A terminal that refuses key mode cannot give a key: no wait, status 0.
const std::vector<std::string> settings_fixed = plus(plain_locale, {"LD_PRELOAD=" BST_TCSETATTR_FAILS});

INSTANTIATE_TEST_SUITE_P(
    SettingsFixed, Hostile,
    testing::Values(hostile_case{"output on a pipe", from_file, to_pipe, settings_fixed, true, "", 0},
                    hostile_case{"output on the terminal", from_file, to_terminal, settings_fixed, true, "", 0}));

}  // namespace
