// The real program where a user's machine is unkind: standard output closed,
// full or a pipe nobody reads, standard input closed or a directory, a locale
// that does not exist, TERM unset or dumb, a terminal whose settings cannot
// be changed.  In each it must finish its dialogue without a crash or a
// hang, and write no byte it does not have.  Output that is lost is said in
// one line on standard error, and where no key can be read the status is 1
// for it, 0 otherwise.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include "support/dialogue_model.h"
#include "support/launcher.h"
#include "support/messages.h"
#include "support/test_helpers.h"

namespace {

using namespace std::chrono_literals;

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct hostile_case {
    const char* what;
    stream_kind input;
    stream_kind output;
    std::vector<std::string> environment;
    terminal_kind terminal;  // a controlling terminal to read the key from, or none
    std::string keys;        // typed there once the program waits for the key
    int exit_status;
    std::string errors{};  // the one line on standard error, if output was lost
    std::vector<int> ignored_signals{};
};

const std::string full_error = "bst: standard output: No space left on device\n";
const std::string closed_error = "bst: standard output: Bad file descriptor\n";
const std::string readerless_error = "bst: standard output: Broken pipe\n";

void PrintTo(const hostile_case& c, std::ostream* out)
{
    *out << c.what;
}

class Hostile : public testing::TestWithParam<hostile_case> {};

// The dialogue appears, exactly, wherever standard output is captured or the
// terminal, and nowhere else.
TEST_P(Hostile, FinishesQuietlyAndExitsAsItShould)
{
    const hostile_case& c = GetParam();
    launch_options options;
    options.terminal = c.terminal;
    options.input = c.input;
    options.input_bytes = read_test_data("worked_example.in");
    options.output = c.output;
    options.environment = c.environment;
    options.ignored_signals = c.ignored_signals;
    const bool no_input = c.input != stream_kind::file;
    const std::string dialogue = model_dialogue(no_input ? "" : options.input_bytes);
    bst_session session;
    launch(session, options);
    if (!c.keys.empty()) {
        ASSERT_TRUE(wait_key_mode(session)) << "no wait for the key; screen: " << session.screen;
        type_keys(session, c.keys);
    }
    const auto end = wait_end(session, 10s);
    ASSERT_TRUE(end) << "still running after 10 s, killed";
    EXPECT_EQ(end->kind == process_event::signalled ? end->value : 0, 0);
    EXPECT_EQ(end->kind == process_event::exited ? end->value : -1, c.exit_status);
    EXPECT_EQ(errors_of(session), c.errors);
    const bool captured = c.output == stream_kind::pipe || c.output == stream_kind::file;
    EXPECT_EQ(output_of(session), captured ? dialogue : "");
    // The terminal keeps its output processing: CR LF shows as CR CR LF.
    // Every locale here is C, or falls back to it, and is shown UTF-8.
    const std::string screen = c.output == stream_kind::terminal ? lf_as_cr_lf(gb2312_as_utf8(dialogue)) : "";
    if (!screen.empty()) {
        // The last bytes may reach the master side a moment after the end.
        wait_for_screen(session, screen, 1s);
    }
    EXPECT_EQ(session.screen, screen);
}

constexpr stream_kind from_file = stream_kind::file;
constexpr stream_kind from_closed = stream_kind::closed;
constexpr stream_kind from_directory = stream_kind::directory;
constexpr stream_kind to_pipe = stream_kind::pipe;
constexpr stream_kind to_file = stream_kind::file;
constexpr stream_kind to_closed = stream_kind::closed;
constexpr stream_kind to_full = stream_kind::full_device;
constexpr stream_kind to_readerless = stream_kind::readerless_pipe;
constexpr stream_kind to_terminal = stream_kind::terminal;
constexpr terminal_kind none = terminal_kind::none;
constexpr terminal_kind tty = terminal_kind::controlling;
// With no terminal at all nobody can press a key, so the status is 0, or 1
// where the output was lost: a script has no other way to see it.
INSTANTIATE_TEST_SUITE_P(
    NoTerminal, Hostile,
    testing::Values(
        hostile_case{"stdout closed", from_file, to_closed, plain_locale, none, "", 1, closed_error},
        hostile_case{"stdout /dev/full", from_file, to_full, plain_locale, none, "", 1, full_error},
        hostile_case{"stdout a pipe with no reader, SIGPIPE ignored",
                     from_file,
                     to_readerless,
                     plain_locale,
                     none,
                     "",
                     1,
                     readerless_error,
                     {SIGPIPE}},
        hostile_case{"stdin closed", from_closed, to_pipe, plain_locale, none, "", 0},
        hostile_case{"stdin a directory", from_directory, to_pipe, plain_locale, none, "", 0},
        hostile_case{"stdin and stdout closed", from_closed, to_closed, plain_locale, none, "", 1, closed_error},
        hostile_case{"LANG does not exist", from_file, to_pipe, bogus_locale, none, "", 0},
        hostile_case{"LC_ALL does not exist", from_file, to_pipe, {"LANG", "LC_ALL=xx_YY.bogus"}, none, "", 0},
        hostile_case{"TERM unset", from_file, to_pipe, plus(plain_locale, {"TERM"}), none, "", 0},
        hostile_case{"TERM dumb", from_file, to_pipe, plus(plain_locale, {"TERM=dumb"}), none, "", 0}));

// With a controlling terminal the key is read from it (Enter gives 13), and
// output that is not the terminal goes to a file, as for `bst > file`.  A
// locale that does not exist falls back to C, and the terminal is shown
// UTF-8 as under C.
INSTANTIATE_TEST_SUITE_P(
    WithATerminal, Hostile,
    testing::Values(hostile_case{"LANG does not exist, output on the terminal", from_file, to_terminal, bogus_locale,
                                 tty, "\r", 13},
                    hostile_case{"LC_ALL does not exist, output on the terminal",
                                 from_file,
                                 to_terminal,
                                 {"LANG", "LC_ALL=xx_YY.bogus"},
                                 tty,
                                 "\r",
                                 13},
                    hostile_case{"TERM unset, output on the terminal", from_file, to_terminal,
                                 plus(plain_locale, {"TERM"}), tty, "\r", 13},
                    hostile_case{"TERM dumb, output on the terminal", from_file, to_terminal,
                                 plus(plain_locale, {"TERM=dumb"}), tty, "q", 'q'},
                    hostile_case{"stdin closed", from_closed, to_file, plain_locale, tty, "\r", 13},
                    hostile_case{"stdin a directory", from_directory, to_file, plain_locale, tty, "\r", 13},
                    // A user is there: the status stays the key's, the loss is said.
                    hostile_case{"stdout /dev/full", from_file, to_full, plain_locale, tty, "\r", 13, full_error},
                    hostile_case{"stdout a pipe with no reader, SIGPIPE ignored",
                                 from_file,
                                 to_readerless,
                                 plain_locale,
                                 tty,
                                 "q",
                                 'q',
                                 readerless_error,
                                 {SIGPIPE}},
                    // Nothing may reach the terminal: output the user closed must not
                    // find its way into a file the program opens later.
                    hostile_case{"stdout closed", from_file, to_closed, plain_locale, tty, "\r", 13, closed_error},
                    hostile_case{"stdin and stdout closed", from_closed, to_closed, plain_locale, tty, "\r", 13,
                                 closed_error}));

// A terminal that refuses key mode cannot give a key: no wait, status 0.
const std::vector<std::string> settings_fixed = plus(plain_locale, {"LD_PRELOAD=" BST_TCSETATTR_FAILS});

INSTANTIATE_TEST_SUITE_P(
    SettingsFixed, Hostile,
    testing::Values(hostile_case{"output on a pipe", from_file, to_pipe, settings_fixed, tty, "", 0},
                    hostile_case{"output to a file", from_file, to_file, settings_fixed, tty, "", 0},
                    hostile_case{"output on the terminal", from_file, to_terminal, settings_fixed, tty, "", 0}));

// SIGPIPE keeps its default action, as a pipeline expects: the program
// ends by it, quietly, when its reader goes.
TEST(HostileOutput, EndsBySigpipeWhenItsReaderGoes)
{
    launch_options options;
    options.output = stream_kind::readerless_pipe;
    options.input_bytes = read_test_data("worked_example.in");
    bst_session session;
    launch(session, options);
    const auto end = wait_end(session, 10s);
    ASSERT_TRUE(end) << "still running after 10 s, killed";
    EXPECT_EQ(describe(end), describe(process_event{process_event::signalled, SIGPIPE, end->when}));
    EXPECT_EQ(errors_of(session), "");
}

}  // namespace
