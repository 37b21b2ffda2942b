// The key wait under job control, on a pseudo-terminal under the tests'
// job-control shell: signals that end, stop and continue the program, a
// start in the background, a wrapper process between the shell and bst,
// the terminal handed between the shell and the job, and a second signal
// landing inside the handler of the first.  Each row is a short script of
// what a user, the shell and the system do; in every row the key still
// ends the program where it should, and the terminal's settings after the
// end are exactly those before the start.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/launcher.h"
#include "support/test_helpers.h"

namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

const std::vector<std::string> utf8_locale = {"LC_ALL", "LC_CTYPE", "LANG=C.UTF-8"};
const std::string worked_example_line = "50 30 70 30 20 40 60 80 10 90 70";
// The program ends each line with CR LF; the terminal's output processing
// turns that LF into CR LF as well.
const std::string listing_on_screen =
    "\r\r\n这个查找树的中序遍历结果是:\r\r\n"
    "10  20  30  40  50  60  70  80  90  ";
const std::string prompt_on_screen = "请输入K:";

// ---- The steps of a row ----------------------------------------------------------

enum class action {
    send,                      // signal to whom, after the last one sent
    expect,                    // the next event of whom is kind by signal
    wait_stopped,              // whom is stopped, by whatever signal
    hand_terminal,             // the shell makes owner the foreground group
    wait_key_wait,             // the listing shown, and the terminal in key mode
    wait_settings_restored,    // the terminal's settings back as at the start
    expect_settings_restored,  // ... already, now
    shell_restores_settings,   // as a shell puts its own back after a stop
    press,                     // keys typed
};

// Whom a signal is sent to, or whose event is awaited.
enum class whom { program, wrapper, job };

struct step {
    action what;
    whom who = whom::program;
    int signal = 0;
    process_event::kind_type kind = process_event::stopped;
    terminal_owner owner = terminal_owner::job;
    std::string keys{};  // with press
    milliseconds after_last_signal{0};
};

step send(whom to, int signal, milliseconds after_last_signal = 0ms)
{
    return {.what = action::send, .who = to, .signal = signal, .after_last_signal = after_last_signal};
}

step expect(whom who, process_event::kind_type kind, int signal)
{
    return {.what = action::expect, .who = who, .signal = signal, .kind = kind};
}

step hand_terminal_to(terminal_owner owner)
{
    return {.what = action::hand_terminal, .owner = owner};
}

step only(action what)
{
    return {.what = what};
}

step press(const std::string& keys)
{
    return {.what = action::press, .keys = keys};
}

// For bst under a wrapper: once the wrapper is stopped nobody can report
// bst's stops, and after the group is continued the wrapper may report
// bst's stop or not.  The events looked for are then the wrapper's, and
// bst's stop is seen in its state.
step stopped_by_now(whom who)
{
    return {.what = action::wait_stopped, .who = who};
}

const step key_wait = only(action::wait_key_wait);
const step restored = only(action::wait_settings_restored);
const step restored_now = only(action::expect_settings_restored);
const step shell_restores = only(action::shell_restores_settings);

pid_t pid_of(const bst_session& session, whom who)
{
    switch (who) {
        case whom::program:
            return session.program;
        case whom::wrapper:
            return session.wrapper;
        case whom::job:
            return -job_group(session);  // the whole process group
    }
    return 0;
}

// Where the row stands while its steps run.
struct row_state {
    bst_session session;
    std::chrono::steady_clock::time_point last_signal{};
    bool listing_shown = false;  // shown once; a later key wait looks at the settings alone
};

void run_step(row_state& row, const step& s)
{
    bst_session& session = row.session;
    switch (s.what) {
        case action::send:
            if (s.after_last_signal.count() > 0) {
                // The gap between two signals is what is under test.
                std::this_thread::sleep_until(row.last_signal + s.after_last_signal);
            }
            row.last_signal = std::chrono::steady_clock::now();
            ASSERT_EQ(kill(pid_of(session, s.who), s.signal), 0);
            break;
        case action::expect: {
            const auto event =
                wait_event(session, s.who == whom::wrapper ? process_role::wrapper : process_role::program);
            ASSERT_TRUE(event && event->kind == s.kind) << describe(event);
            EXPECT_EQ(event->value, s.signal) << describe(event);
            break;
        }
        case action::wait_stopped:
            ASSERT_TRUE(wait_stopped(session, pid_of(session, s.who))) << "not stopped";
            break;
        case action::hand_terminal:
            ASSERT_TRUE(give_terminal(session, s.owner)) << "errno " << session.last_handover_error;
            break;
        case action::wait_key_wait:
            if (!row.listing_shown) {
                ASSERT_TRUE(wait_for_screen(session, listing_on_screen)) << session.screen;
                row.listing_shown = true;
            }
            ASSERT_TRUE(wait_key_mode(session)) << "not in key mode";
            break;
        case action::wait_settings_restored:
            ASSERT_TRUE(wait_settings_as_at_start(session))
                << settings_difference(session.settings_at_start, terminal_settings(session));
            break;
        case action::expect_settings_restored:
            EXPECT_EQ(settings_difference(session.settings_at_start, terminal_settings(session)), "")
                << "while stopped";
            break;
        case action::shell_restores_settings:
            tcsetattr(session.slave, TCSANOW, &session.settings_at_start);
            break;
        case action::press:
            type_keys(session, s.keys);
            break;
    }
}

// ---- The rows ---------------------------------------------------------------------

struct job_control_case {
    const char* what = "";
    bool input_from_file = false;  // or typed on the terminal
    bool in_background = false;
    bool under_wrapper = false;
    bool slow_restore = false;  // the restoring tcsetattr takes half a second
    std::vector<step> steps{};
    process_event::kind_type end = process_event::exited;
    int end_value = 0;
};

void PrintTo(const job_control_case& c, std::ostream* out)
{
    *out << c.what;
}

class JobControl : public testing::TestWithParam<job_control_case> {};

TEST_P(JobControl, TheKeyStillEndsItAndTheTerminalIsAsFound)
{
    const job_control_case& c = GetParam();
    launch_options options;
    options.terminal = terminal_kind::controlling;
    options.input = c.input_from_file ? stream_kind::file : stream_kind::terminal;
    options.input_bytes = worked_example_line + "\n";
    options.output = stream_kind::terminal;
    options.errors = stream_kind::terminal;
    options.in_background = c.in_background;
    options.under_wrapper = c.under_wrapper;
    options.environment = utf8_locale;
    if (c.slow_restore) {
        options.environment.emplace_back("LD_PRELOAD=" BST_SLOW_RESTORE);
    }
    row_state row;
    bst_session& session = row.session;
    launch(session, options);
    if (!c.input_from_file) {
        ASSERT_TRUE(wait_for_screen(session, prompt_on_screen)) << session.screen;
        type_keys(session, worked_example_line + "\r");
    }
    for (const step& s : c.steps) {
        ASSERT_NO_FATAL_FAILURE(run_step(row, s));
    }
    const auto end = wait_end(session);
    EXPECT_TRUE(end && end->kind == c.end && end->value == c.end_value) << describe(end);
    // Nothing of the key shown, nothing left for the shell to read, and
    // every field of the settings as before.
    EXPECT_EQ(session.screen.substr(session.screen_matched), "") << "written or echoed after the listing";
    EXPECT_EQ(unread_input(session), "");
    EXPECT_EQ(settings_difference(session.settings_at_start, terminal_settings(session)), "");
}

constexpr auto stopped = process_event::stopped;
constexpr auto continued = process_event::continued;
constexpr auto signalled = process_event::signalled;
constexpr auto job = terminal_owner::job;
constexpr auto shell = terminal_owner::shell;

std::string row_name(const testing::TestParamInfo<job_control_case>& info)
{
    return test_name(info.param.what);
}

// Sent by another process while the key is awaited: the terminal is put
// back, and the parent sees the program end by that very signal.
INSTANTIATE_TEST_SUITE_P(EndingSignals, JobControl,
                         testing::Values(job_control_case{.what = "SIGTERM",
                                                          .steps = {key_wait, send(whom::program, SIGTERM)},
                                                          .end = signalled,
                                                          .end_value = SIGTERM},
                                         job_control_case{.what = "SIGHUP",
                                                          .steps = {key_wait, send(whom::program, SIGHUP)},
                                                          .end = signalled,
                                                          .end_value = SIGHUP},
                                         job_control_case{.what = "SIGINT",
                                                          .steps = {key_wait, send(whom::program, SIGINT)},
                                                          .end = signalled,
                                                          .end_value = SIGINT},
                                         job_control_case{.what = "SIGQUIT",
                                                          .steps = {key_wait, send(whom::program, SIGQUIT)},
                                                          .end = signalled,
                                                          .end_value = SIGQUIT}),
                         row_name);

// Stopped while the key is awaited: the terminal is as the shell expects it
// while the job is stopped, and key mode comes back when it is continued.
INSTANTIATE_TEST_SUITE_P(
    Stops, JobControl,
    testing::Values(
        job_control_case{
            .what = "SIGTSTP then SIGCONT",
            .steps = {key_wait, send(whom::program, SIGTSTP), expect(whom::program, stopped, SIGTSTP), restored_now,
                      send(whom::program, SIGCONT), expect(whom::program, continued, SIGCONT), key_wait, press("k")},
            .end_value = 'k'},
        // SIGSTOP cannot be caught; a shell puts its own settings back while
        // the job is stopped, and the program must take key mode up again.
        job_control_case{
            .what = "SIGSTOP, the shell's settings put back, then SIGCONT",
            .steps = {key_wait, send(whom::program, SIGSTOP), expect(whom::program, stopped, SIGSTOP), shell_restores,
                      send(whom::program, SIGCONT), expect(whom::program, continued, SIGCONT), key_wait, press("\x03")},
            .end_value = 3},
        // kill -TSTP -PGID; the shell takes the terminal; then fg.
        job_control_case{
            .what = "the job stopped, the shell takes the terminal, then fg",
            .steps = {key_wait, send(whom::job, SIGTSTP), expect(whom::program, stopped, SIGTSTP),
                      hand_terminal_to(shell), restored_now, hand_terminal_to(job), send(whom::job, SIGCONT),
                      expect(whom::program, continued, SIGCONT), key_wait, press("q")},
            .end_value = 'q'},
        // The wrapper stops at once and the shell takes the terminal back
        // before bst sees its SIGTSTP: bst restores the terminal from the
        // background, which must not stop it.
        job_control_case{.what = "SIGTSTP after the shell has taken the terminal back, then fg",
                         .input_from_file = true,
                         .under_wrapper = true,
                         .steps = {key_wait, send(whom::wrapper, SIGTSTP), expect(whom::wrapper, stopped, SIGTSTP),
                                   hand_terminal_to(shell), send(whom::program, SIGTSTP), stopped_by_now(whom::program),
                                   restored_now, hand_terminal_to(job), send(whom::job, SIGCONT),
                                   expect(whom::wrapper, continued, SIGCONT), key_wait, press("q")},
                         .end_value = 'q'}),
    row_name);

// `bst < numbers &`, then `fg`: changing the settings from the background
// stops it with SIGTTOU; once in the foreground it waits for the key.
INSTANTIATE_TEST_SUITE_P(
    Background, JobControl,
    testing::Values(job_control_case{.what = "started in the background, then fg",
                                     .input_from_file = true,
                                     .in_background = true,
                                     .steps = {expect(whom::program, stopped, SIGTTOU), restored_now,
                                               hand_terminal_to(job), send(whom::job, SIGCONT),
                                               expect(whom::program, continued, SIGCONT), key_wait, press("q")},
                                     .end_value = 'q'},
                    // The SIGTTOU goes to the whole group: the wrapper stops as well.
                    job_control_case{.what = "started in the background under a wrapper, then fg",
                                     .input_from_file = true,
                                     .in_background = true,
                                     .under_wrapper = true,
                                     .steps = {expect(whom::wrapper, stopped, SIGTTOU), stopped_by_now(whom::program),
                                               restored_now, hand_terminal_to(job), send(whom::job, SIGCONT),
                                               expect(whom::wrapper, continued, SIGCONT), key_wait, press("q")},
                                     .end_value = 'q'},
                    job_control_case{.what = "under a wrapper in the foreground",
                                     .input_from_file = true,
                                     .under_wrapper = true,
                                     .steps = {key_wait, press("q")},
                                     .end_value = 'q'}),
    row_name);

// A second signal 100 ms after the first, while the first one's handler is
// still restoring (the preloaded restore takes half a second): the program
// ends by the first, with the terminal restored.
INSTANTIATE_TEST_SUITE_P(SignalInsideAHandler, JobControl,
                         testing::Values(job_control_case{.what = "SIGTERM then SIGCONT",
                                                          .input_from_file = true,
                                                          .slow_restore = true,
                                                          .steps = {key_wait, send(whom::program, SIGTERM), restored,
                                                                    send(whom::program, SIGCONT, 100ms)},
                                                          .end = signalled,
                                                          .end_value = SIGTERM},
                                         job_control_case{.what = "SIGHUP then SIGCONT",
                                                          .input_from_file = true,
                                                          .slow_restore = true,
                                                          .steps = {key_wait, send(whom::program, SIGHUP), restored,
                                                                    send(whom::program, SIGCONT, 100ms)},
                                                          .end = signalled,
                                                          .end_value = SIGHUP},
                                         job_control_case{.what = "SIGTERM then SIGTSTP",
                                                          .input_from_file = true,
                                                          .slow_restore = true,
                                                          .steps = {key_wait, send(whom::program, SIGTERM), restored,
                                                                    send(whom::program, SIGTSTP, 100ms)},
                                                          .end = signalled,
                                                          .end_value = SIGTERM}),
                         row_name);

}  // namespace
