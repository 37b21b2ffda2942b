// The real program where a user's machine is unkind: standard output closed
// or full, standard input closed or a directory, a locale that does not
// exist, TERM unset or dumb, a terminal whose settings cannot be changed.
// In each it must finish its dialogue without a crash or a hang, write no
// byte it does not have (standard error stays empty), and exit 0 when no key
// can be read.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "support/dialogue_model.h"
#include "support/pty_session.h"
#include "support/run_bst.h"
#include "support/test_helpers.h"

namespace {

using namespace std::chrono_literals;

// The locale variables that could outrank a test's own choice.
const std::vector<std::string> plain_locale = {"LC_ALL", "LC_CTYPE", "LANG=C"};
const std::vector<std::string> bogus_locale = {"LC_ALL", "LC_CTYPE", "LANG=xx_YY.bogus"};

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Where the program's standard files point in a case.  With a terminal, a
// captured output is a file; without one, a pipe.
enum class stdin_kind { file, closed, directory };
enum class stdout_kind { captured, closed, full_device, terminal };

struct hostile_case {
    const char* what;
    stdin_kind input;
    stdout_kind output;
    std::vector<std::string> environment;
    bool terminal;     // a controlling terminal to read the key from
    std::string keys;  // typed there once the program waits for the key
    int exit_status;
};

void PrintTo(const hostile_case& c, std::ostream* out)
{
    *out << c.what;
}

void run_without_a_terminal(const hostile_case& c, const std::string& input, const std::string& dialogue)
{
    run_options options;
    options.input = c.input == stdin_kind::file     ? input_kind::file
                    : c.input == stdin_kind::closed ? input_kind::closed
                                                    : input_kind::directory;
    options.output = c.output == stdout_kind::captured ? output_kind::pipe
                     : c.output == stdout_kind::closed ? output_kind::closed
                                                       : output_kind::full_device;
    options.environment = c.environment;
    const run_result run = run_bst(input, options);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_status, c.exit_status);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.output, c.output == stdout_kind::captured ? dialogue : "");
}

void run_on_a_terminal(const hostile_case& c, const std::string& input, const std::string& dialogue)
{
    pty_options options;
    options.input = c.input == stdin_kind::file     ? pty_input::file
                    : c.input == stdin_kind::closed ? pty_input::closed
                                                    : pty_input::directory;
    options.input_file = input;
    options.output = c.output == stdout_kind::captured      ? pty_output::file
                     : c.output == stdout_kind::closed      ? pty_output::closed
                     : c.output == stdout_kind::full_device ? pty_output::full_device
                                                            : pty_output::terminal;
    options.environment = c.environment;
    options.errors_to_file = true;
    pty_session session;
    pty_start(session, options);
    if (!c.keys.empty()) {
        ASSERT_TRUE(pty_wait_key_mode(session)) << "no wait for the key; screen: " << session.screen;
        pty_type(session, c.keys);
    }
    const auto end = pty_wait_end(session, 10s);
    ASSERT_TRUE(end) << "still running after 10 s, killed";
    EXPECT_EQ(end->kind == pty_event::signalled ? end->value : 0, 0);
    EXPECT_EQ(end->kind == pty_event::exited ? end->value : -1, c.exit_status);
    EXPECT_EQ(pty_errors(session), "");
    EXPECT_EQ(pty_output_file(session), c.output == stdout_kind::captured ? dialogue : "");
    // The terminal keeps its output processing: CR LF shows as CR CR LF.
    // Every locale here is C, or falls back to it, and is shown UTF-8.
    const std::string screen = c.output == stdout_kind::terminal ? lf_as_cr_lf(gb2312_as_utf8(dialogue)) : "";
    if (!screen.empty()) {
        // The last bytes may reach the master side a moment after the end.
        pty_wait_for(session, screen, 1s);
    }
    EXPECT_EQ(session.screen, screen);
}

class Hostile : public testing::TestWithParam<hostile_case> {};

// The dialogue appears, exactly, wherever standard output is captured or the
// terminal, and nowhere else.
TEST_P(Hostile, FinishesQuietlyAndExitsAsItShould)
{
    const hostile_case& c = GetParam();
    const std::string input = read_test_data("worked_example.in");
    const bool no_input = c.input != stdin_kind::file;
    const std::string dialogue = model_dialogue(no_input ? "" : input);
    if (c.terminal) {
        run_on_a_terminal(c, input, dialogue);
    } else {
        run_without_a_terminal(c, input, dialogue);
    }
}

constexpr stdin_kind from_file = stdin_kind::file;
constexpr stdin_kind from_closed = stdin_kind::closed;
constexpr stdin_kind from_directory = stdin_kind::directory;
constexpr stdout_kind to_pipe = stdout_kind::captured;
constexpr stdout_kind to_closed = stdout_kind::closed;
constexpr stdout_kind to_full = stdout_kind::full_device;
constexpr stdout_kind to_terminal = stdout_kind::terminal;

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

// With a controlling terminal the key is read from it (Enter gives 13).  A
// locale that does not exist falls back to C, and the terminal is shown
// UTF-8 as under C.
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
