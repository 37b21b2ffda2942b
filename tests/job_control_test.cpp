// The key wait under job control, on a pseudo-terminal under the tests'
// job-control shell: signals that end, stop and continue the program, a
// start in the background, a wrapper process between the shell and bst,
// the terminal handed between the shell and the job, and a signal sent at
// one exact moment by the preload (support/inject_signal.cpp).  Each row is a short script of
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
#include "support/messages.h"
#include "support/test_helpers.h"

namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

const std::string worked_example_line = "50 30 70 30 20 40 60 80 10 90 70";
const std::string listing_in_output = "10  20  30  40  50  60  70  80  90  ";
// As a UTF-8 terminal that keeps its output processing shows them.
const std::string listing_on_screen = lf_as_cr_lf(gb2312_as_utf8(texts::heading)) + listing_in_output;
const std::string prompt_on_screen = gb2312_as_utf8(texts::prompt);

// ---- The steps of a row ----------------------------------------------------------

enum class action {
    send,                       // signal to whom, after the last one sent
    expect,                     // the next event of whom is kind by signal
    expect_after_continue,      // ... or the one after, if the next is a continue
    wait_stopped,               // whom is stopped, by whatever signal
    hand_terminal,              // the shell makes owner the foreground group
    wait_key_wait,              // the listing shown, and bst waiting for the key in key mode
    wait_key_mode,              // key mode set on the terminal, the listing shown or not
    wait_settings_restored,     // the terminal's settings back as the shell expects them
    restored_within,            // ... within after_last_signal of this step
    expect_settings_restored,   // ... already, now
    set_settings,               // the shell or the user changes the settings
    press,                      // keys typed, after the last signal sent
    press_then_woken,           // keys typed, and the program woken by them and asleep again
    shell_reads,                // the shell, owning the terminal, reads exactly keys
    another_reader_takes,       // another program reading the terminal takes exactly keys
    pass,                       // time passes
    output_shows,               // the output pipe has shown the listing
    never_stopped_in_key_mode,  // if the program is stopped, the settings are back
    screen_shows,               // the terminal shows keys next: their echo
};

// What a shell or a user sets while it has the terminal.
enum class settings_change {
    shells_own,    // a shell puts back the settings it keeps, as at the start
    line_editing,  // a shell's line editor reads a line: no echo, no canonical mode, CR as it is
    erase_ctrl_h,  // `stty erase ^H` at the prompt: the settings a job must leave alone from now on
    // `stty intr ^X -onlcr` from another terminal over bst's key mode, as a user may
    // while bst is stopped under dash, which puts no settings back: theirs from now on.
    intr_over_key_mode,
};

// Whom a signal is sent to, or whose event is awaited.
enum class whom { program, wrapper, job };

struct step {
    action what;
    whom who = whom::program;
    int signal = 0;
    process_event::kind_type kind = process_event::stopped;
    terminal_owner owner = terminal_owner::job;
    std::string keys{};  // with press and the readers
    milliseconds after_last_signal{0};
    settings_change change = settings_change::shells_own;
};

step send(whom to, int signal, milliseconds after_last_signal = 0ms)
{
    return {.what = action::send, .who = to, .signal = signal, .after_last_signal = after_last_signal};
}

step expect(whom who, process_event::kind_type kind, int signal)
{
    return {.what = action::expect, .who = who, .signal = signal, .kind = kind};
}

// A job continued in the background may stop again before its shell has
// seen it continue: the shell then sees the stop alone.
step expect_after_continue(whom who, process_event::kind_type kind, int signal)
{
    return {.what = action::expect_after_continue, .who = who, .signal = signal, .kind = kind};
}

step hand_terminal_to(terminal_owner owner)
{
    return {.what = action::hand_terminal, .owner = owner};
}

step only(action what)
{
    return {.what = what};
}

step press(const std::string& keys, milliseconds after_last_signal = 0ms)
{
    return {.what = action::press, .keys = keys, .after_last_signal = after_last_signal};
}

step with_keys(action what, const std::string& keys)
{
    return {.what = what, .keys = keys};
}

step set_settings(settings_change change)
{
    return {.what = action::set_settings, .change = change};
}

step restored_within(milliseconds bound)
{
    return {.what = action::restored_within, .after_last_signal = bound};
}

step pass_for(milliseconds duration)
{
    return {.what = action::pass, .after_last_signal = duration};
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
const step shell_restores = set_settings(settings_change::shells_own);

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
    termios shells_settings{};   // what the terminal must hold whenever bst lets it go
};

termios changed_settings(row_state& row, settings_change change)
{
    termios settings = row.shells_settings;
    if (change == settings_change::intr_over_key_mode) {
        row.shells_settings.c_cc[VINTR] = 0x18;
        row.shells_settings.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
        settings = terminal_settings(row.session);
        settings.c_cc[VINTR] = 0x18;
        settings.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
        return settings;
    }
    if (change == settings_change::line_editing) {
        settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        settings.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR);
        settings.c_cc[VMIN] = 1;
        settings.c_cc[VTIME] = 0;
    } else if (change == settings_change::erase_ctrl_h) {
        settings.c_cc[VERASE] = '\b';
    }
    return settings;
}

void wait_woken_by(const bst_session& session, const std::string& keys)
{
    const long asleep = times_asleep(session.program);
    type_keys(session, keys);
    const auto until = std::chrono::steady_clock::now() + launch_timeout;
    while (times_asleep(session.program) == asleep && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_NE(times_asleep(session.program), asleep) << "not woken by the key";
}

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
        case action::expect:
        case action::expect_after_continue: {
            const process_role role = s.who == whom::wrapper ? process_role::wrapper : process_role::program;
            auto event = wait_event(session, role);
            if (s.what == action::expect_after_continue && event && event->kind == process_event::continued) {
                event = wait_event(session, role);
            }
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
        case action::wait_key_mode:
            ASSERT_TRUE(wait_key_mode_set(session)) << "not in key mode";
            break;
        case action::wait_settings_restored:
            ASSERT_TRUE(wait_settings(session, row.shells_settings))
                << settings_difference(row.shells_settings, terminal_settings(session));
            break;
        case action::restored_within:
            EXPECT_TRUE(wait_settings(session, row.shells_settings, s.after_last_signal))
                << settings_difference(row.shells_settings, terminal_settings(session));
            break;
        case action::expect_settings_restored:
            EXPECT_EQ(settings_difference(row.shells_settings, terminal_settings(session)), "") << "while stopped";
            break;
        case action::set_settings: {
            const termios settings = changed_settings(row, s.change);
            tcsetattr(session.slave, TCSANOW, &settings);
            if (s.change != settings_change::line_editing && s.change != settings_change::intr_over_key_mode) {
                row.shells_settings = settings;
            }
            break;
        }
        case action::press:
            if (s.after_last_signal.count() > 0) {
                std::this_thread::sleep_until(row.last_signal + s.after_last_signal);
            }
            type_keys(session, s.keys);
            break;
        case action::press_then_woken:
            ASSERT_NO_FATAL_FAILURE(wait_woken_by(session, s.keys));
            break;
        case action::shell_reads:
            EXPECT_EQ(unread_input(session), s.keys);
            break;
        case action::another_reader_takes:
            EXPECT_EQ(read_as_another_reader(session), s.keys);
            break;
        case action::pass:
            pass_time(session, s.after_last_signal);
            break;
        case action::output_shows:
            ASSERT_TRUE(wait_for_output(session, listing_in_output)) << output_of(session);
            break;
        case action::never_stopped_in_key_mode:
            if (is_stopped(session.program)) {
                EXPECT_EQ(settings_difference(row.shells_settings, terminal_settings(session)), "")
                    << "stopped with key mode on";
            }
            break;
        case action::screen_shows:
            ASSERT_TRUE(wait_for_screen(session, s.keys)) << session.screen;
            break;
    }
}

// ---- The rows ---------------------------------------------------------------------

struct job_control_case {
    const char* what = "";
    bool input_from_file = false;  // or typed on the terminal
    bool in_background = false;
    bool under_wrapper = false;
    const char* inject = nullptr;      // BST_INJECT for the preload (support/inject_signal.cpp)
    bool output_to_full_pipe = false;  // only the first writes go through, the rest after a second
    std::vector<step> steps{};
    process_event::kind_type end = process_event::exited;
    int end_value = 0;
    std::vector<int> ignored{};        // left ignored by the shell, as after `trap '' TTOU`
    std::string left_for_the_shell{};  // typed for the shell, and still unread at the end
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
    options.output = c.output_to_full_pipe ? stream_kind::pipe : stream_kind::terminal;
    options.output_pipe_full = c.output_to_full_pipe;
    options.output_pipe_room = 64;  // the opening line and the first prompt
    options.drain_after = 1s;
    options.errors = stream_kind::terminal;
    options.in_background = c.in_background;
    options.under_wrapper = c.under_wrapper;
    options.ignored_signals = c.ignored;
    options.environment = utf8_locale;
    if (c.inject != nullptr) {
        options.environment.emplace_back("LD_PRELOAD=" BST_INJECT_SIGNAL);
        options.environment.push_back(std::string("BST_INJECT=") + c.inject);
    }
    row_state row;
    row.listing_shown = c.output_to_full_pipe;  // not on the screen, then
    bst_session& session = row.session;
    launch(session, options);
    row.shells_settings = session.settings_at_start;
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
    EXPECT_EQ(unread_input(session), c.left_for_the_shell);
    EXPECT_EQ(settings_difference(row.shells_settings, terminal_settings(session)), "");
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

job_control_case ending_signal_row(const char* name, int signal)
{
    return {.what = name, .steps = {key_wait, send(whom::program, signal)}, .end = signalled, .end_value = signal};
}

// Sent by another process while the key is awaited, each signal whose
// default action ends a process: the terminal is put back, and the parent
// sees the program end by that very signal.
INSTANTIATE_TEST_SUITE_P(EndingSignals, JobControl,
                         testing::Values(ending_signal_row("SIGTERM", SIGTERM), ending_signal_row("SIGHUP", SIGHUP),
                                         ending_signal_row("SIGINT", SIGINT), ending_signal_row("SIGQUIT", SIGQUIT),
                                         ending_signal_row("SIGPIPE", SIGPIPE), ending_signal_row("SIGUSR1", SIGUSR1),
                                         ending_signal_row("SIGUSR2", SIGUSR2), ending_signal_row("SIGALRM", SIGALRM),
                                         ending_signal_row("SIGVTALRM", SIGVTALRM),
                                         ending_signal_row("SIGPROF", SIGPROF), ending_signal_row("SIGXCPU", SIGXCPU),
                                         ending_signal_row("SIGXFSZ", SIGXFSZ), ending_signal_row("SIGPOLL", SIGPOLL),
                                         ending_signal_row("SIGPWR", SIGPWR), ending_signal_row("SIGSTKFLT", SIGSTKFLT),
                                         ending_signal_row("SIGRTMIN", SIGRTMIN),
                                         ending_signal_row("SIGRTMAX", SIGRTMAX)),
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

// A second signal sent while the first is handled, as the terminal is put
// back (the preload sends it at that tcsetattr): the program ends by the
// first, with the terminal restored.
job_control_case second_signal_row(const char* name, int first, const char* second)
{
    return {.what = name,
            .input_from_file = true,
            .inject = second,
            .steps = {key_wait, send(whom::program, first)},
            .end = signalled,
            .end_value = first};
}

INSTANTIATE_TEST_SUITE_P(SignalWhileOneIsHandled, JobControl,
                         testing::Values(second_signal_row("SIGTERM then SIGCONT", SIGTERM, "tcsetattr:2:CONT"),
                                         second_signal_row("SIGHUP then SIGCONT", SIGHUP, "tcsetattr:2:CONT"),
                                         second_signal_row("SIGTERM then SIGTSTP", SIGTERM, "tcsetattr:2:TSTP")),
                         row_name);

std::vector<step> then(std::vector<step> first, const std::vector<step>& more)
{
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

// `sh -c 'bst < numbers; echo'` with the wrapper alone stopped and the
// terminal taken by the shell; then what happens meanwhile, and `fg`.
std::vector<step> while_the_wrapper_alone_is_stopped(const std::vector<step>& meanwhile)
{
    return then(
        then({key_wait, send(whom::wrapper, SIGTSTP), expect(whom::wrapper, stopped, SIGTSTP), hand_terminal_to(shell)},
             meanwhile),
        {hand_terminal_to(job), send(whom::job, SIGCONT), expect(whom::wrapper, continued, SIGCONT)});
}

// The shell's line editor reads a line at the prompt, which stops bst,
// reading from the background, by SIGTTIN.  The user's `stty erase ^H`
// there is the shell's own setting from then on.  After `fg`, key mode
// comes back over it, and the shell gets it back afterwards.
const std::vector<step> line_at_the_shells_prompt_then_fg = while_the_wrapper_alone_is_stopped(
    {set_settings(settings_change::line_editing), press("stty erase ^H\r"), stopped_by_now(whom::program),
     with_keys(action::shell_reads, "stty erase ^H\r"), set_settings(settings_change::erase_ctrl_h)});

// `bst < numbers | less`: the pager reads the terminal too, and takes the
// key that woke bst's wait before bst reads it (bst is stopped just before
// its read).  bst goes back to its wait, where a signal still reaches it and
// the next key is its key.
const std::vector<step> another_reader_takes_the_key = {key_wait,
                                                        press("x"),
                                                        expect(whom::program, stopped, SIGSTOP),
                                                        with_keys(action::another_reader_takes, "x"),
                                                        send(whom::program, SIGCONT),
                                                        expect(whom::program, continued, SIGCONT),
                                                        pass_for(200ms)};

INSTANTIATE_TEST_SUITE_P(
    TheShellTakesTheTerminal, JobControl,
    testing::Values(
        job_control_case{.what = "the wrapper stopped alone, a line read at the shell's prompt, then fg",
                         .input_from_file = true,
                         .under_wrapper = true,
                         .steps = then(line_at_the_shells_prompt_then_fg, {key_wait, press("q")}),
                         .end_value = 'q'},
        job_control_case{.what = "the wrapper stopped alone, a line read at the shell's prompt, fg, SIGTERM",
                         .input_from_file = true,
                         .under_wrapper = true,
                         .steps = then(line_at_the_shells_prompt_then_fg, {send(whom::program, SIGTERM)}),
                         .end = signalled,
                         .end_value = SIGTERM},
        // A shell that keeps no settings of its own takes the
        // terminal in key mode; bst, stopped by the read from
        // the background, leaves the terminal as it found it.
        job_control_case{
            .what = "the wrapper stopped alone, a key typed to the shell, then fg",
            .input_from_file = true,
            .under_wrapper = true,
            .steps = then(while_the_wrapper_alone_is_stopped({press("x"), stopped_by_now(whom::program), restored_now,
                                                              with_keys(action::shell_reads, "x")}),
                          {key_wait, press("q")}),
            .end_value = 'q'},
        // Key mode is set before the listing goes out; the
        // output pipe takes it only a second after the start.
        // Going on to the key wait in the background must not
        // stop bst with key mode on.
        job_control_case{.what = "the wrapper stopped alone while the listing goes out, then fg",
                         .input_from_file = true,
                         .under_wrapper = true,
                         .output_to_full_pipe = true,
                         .steps = then(while_the_wrapper_alone_is_stopped({only(action::output_shows), pass_for(500ms),
                                                                           only(action::never_stopped_in_key_mode)}),
                                       {key_wait, press("q")}),
                         .end_value = 'q'},
        // Stopped alone, the wrapper lets the shell take the terminal while
        // bst runs on: bst gives it back within a fraction of a second, as
        // the shell had it, and stops as a background job.
        job_control_case{.what = "the wrapper stopped alone: the terminal given back at once, then fg",
                         .input_from_file = true,
                         .under_wrapper = true,
                         .steps = then(while_the_wrapper_alone_is_stopped(
                                           {restored_within(300ms), stopped_by_now(whom::program), restored_now}),
                                       {key_wait, press("q")}),
                         .end_value = 'q'},
        // A line typed at the shell's prompt is the shell's: an ending
        // signal to bst meanwhile (kill %1: SIGTERM, then SIGCONT) leaves it
        // to be read.
        job_control_case{.what = "the job stopped, a line typed and unread at the shell's prompt, SIGTERM",
                         .input_from_file = true,
                         .steps = {key_wait, send(whom::job, SIGTSTP), expect(whom::program, stopped, SIGTSTP),
                                   hand_terminal_to(shell), restored_now, press("echo hi"),
                                   with_keys(action::screen_shows, "echo hi"), send(whom::program, SIGTERM),
                                   send(whom::program, SIGCONT)},
                         .end = signalled,
                         .end_value = SIGTERM,
                         .left_for_the_shell = "echo hi"}),
    row_name);

INSTANTIATE_TEST_SUITE_P(
    AnotherReader, JobControl,
    testing::Values(job_control_case{.what = "another reader takes the key, then SIGTERM",
                                     .input_from_file = true,
                                     .inject = "read:1:STOP",
                                     .steps = then(another_reader_takes_the_key, {send(whom::program, SIGTERM)}),
                                     .end = signalled,
                                     .end_value = SIGTERM},
                    job_control_case{.what = "another reader takes the key, the job stopped and continued, then a key",
                                     .input_from_file = true,
                                     .inject = "read:1:STOP",
                                     .steps = then(another_reader_takes_the_key,
                                                   {send(whom::job, SIGTSTP), expect(whom::program, stopped, SIGTSTP),
                                                    restored_now, send(whom::job, SIGCONT),
                                                    expect(whom::program, continued, SIGCONT), key_wait, press("k")}),
                                     .end_value = 'k'}),
    row_name);

// A continue writes nothing back unless bst lost the terminal: it looks at
// the settings, carries over what the user changed in key mode, takes key
// mode up again over a shell's own, and gives the terminal back in the
// background.
INSTANTIATE_TEST_SUITE_P(
    Continues, JobControl,
    testing::Values(
        job_control_case{.what = "SIGSTOP, the shell's settings of its own, bg, then fg",
                         .input_from_file = true,
                         .steps = {key_wait, send(whom::program, SIGSTOP), expect(whom::program, stopped, SIGSTOP),
                                   hand_terminal_to(shell), set_settings(settings_change::erase_ctrl_h),
                                   send(whom::program, SIGCONT), expect_after_continue(whom::program, stopped, SIGTTOU),
                                   restored_now, hand_terminal_to(job), send(whom::program, SIGCONT),
                                   expect(whom::program, continued, SIGCONT), key_wait, press("q")},
                         .end_value = 'q'},
        // As under dash, which puts no settings back: key mode stays on while
        // bst is stopped, and bg must give the terminal back.
        job_control_case{
            .what = "SIGSTOP, bg with key mode left on, then fg",
            .input_from_file = true,
            .steps = {key_wait, send(whom::program, SIGSTOP), expect(whom::program, stopped, SIGSTOP),
                      hand_terminal_to(shell), send(whom::program, SIGCONT),
                      expect_after_continue(whom::program, stopped, SIGTTOU), restored_now, hand_terminal_to(job),
                      send(whom::program, SIGCONT), expect(whom::program, continued, SIGCONT), key_wait, press("q")},
            .end_value = 'q'},
        job_control_case{.what = "SIGSTOP, bg with SIGTTOU and SIGTTIN ignored, then given the terminal",
                         .input_from_file = true,
                         .steps = {key_wait, send(whom::program, SIGSTOP), expect(whom::program, stopped, SIGSTOP),
                                   hand_terminal_to(shell), send(whom::program, SIGCONT),
                                   expect(whom::program, continued, SIGCONT), restored_within(300ms), pass_for(300ms),
                                   restored_now, hand_terminal_to(job), key_wait, press("q")},
                         .end_value = 'q',
                         .ignored = {SIGTTOU, SIGTTIN}},
        job_control_case{.what = "SIGSTOP, the user's stty while stopped, then fg",
                         .input_from_file = true,
                         .steps = {key_wait, send(whom::program, SIGSTOP), expect(whom::program, stopped, SIGSTOP),
                                   hand_terminal_to(shell), shell_restores, set_settings(settings_change::erase_ctrl_h),
                                   hand_terminal_to(job), send(whom::program, SIGCONT),
                                   expect(whom::program, continued, SIGCONT), key_wait, press("q")},
                         .end_value = 'q'},
        // The user's change over key mode while stopped is theirs: put back
        // with the rest of what bst found, and key mode left.
        job_control_case{
            .what = "SIGSTOP, stty intr and -onlcr over key mode while stopped, then fg",
            .input_from_file = true,
            .steps = {key_wait, send(whom::program, SIGSTOP), expect(whom::program, stopped, SIGSTOP),
                      hand_terminal_to(shell), set_settings(settings_change::intr_over_key_mode), hand_terminal_to(job),
                      send(whom::program, SIGCONT), expect(whom::program, continued, SIGCONT), key_wait, press("q")},
            .end_value = 'q'},
        job_control_case{.what = "a SIGCONT that changes nothing, then Enter at once",
                         .input_from_file = true,
                         .steps = {key_wait, send(whom::program, SIGCONT), press("\r", 100ms)},
                         .end_value = 13},
        // A continue that comes while bst handles a stop, after the stop was
        // taken in, cancels it, as it would the stop of a process with no
        // handler (the preload sends it as typed input is dropped, and stops
        // bst once key mode is taken up again).
        job_control_case{
            .what = "a continue that lands while the stop is handled",
            .input_from_file = true,
            .inject = "tcflush:2:CONT,tcflush:3:STOP:after",
            // Not stopped by SIGTSTP: the first stop is the preload's, once key mode is taken up again.
            .steps = {key_wait, send(whom::program, SIGTSTP), expect(whom::program, stopped, SIGSTOP),
                      send(whom::program, SIGCONT), expect(whom::program, continued, SIGCONT), key_wait, press("q")},
            .end_value = 'q'}),
    row_name);

// Key mode is entered only by bst's process group while it is the
// terminal's foreground group, and from settings read afresh each time;
// entered again, it drops what the terminal took in meanwhile, so that no
// key is read the way another mode translated it.
INSTANTIATE_TEST_SUITE_P(
    EnteredAgain, JobControl,
    testing::Values(
        // `bst < numbers | cat > out`, kill -TSTP to bst alone: its job
        // keeps the terminal, and Enter typed while bst is stopped is taken
        // in by the shell's settings (echoed, as LF).
        job_control_case{
            .what = "SIGTSTP to bst alone, Enter typed while stopped, then SIGCONT",
            .input_from_file = true,
            .steps = {key_wait, send(whom::program, SIGTSTP), expect(whom::program, stopped, SIGTSTP), restored_now,
                      press("\r"), with_keys(action::screen_shows, "\r\n"), send(whom::program, SIGCONT),
                      expect(whom::program, continued, SIGCONT), key_wait, press("q")},
            .end_value = 'q'},
        // Stopped again just before key mode is taken up again (the shell put
        // its own settings back); the shell takes the terminal and the user
        // runs stty; continued in the background, the change stops bst by
        // SIGTTOU instead of being made, and after fg key mode is built from
        // the settings found then.
        job_control_case{
            .what = "the shell takes the terminal and stty runs while key mode is being set, then fg",
            .input_from_file = true,
            .inject = "tcsetattr:2:STOP",
            .steps = {key_wait, send(whom::program, SIGSTOP), expect(whom::program, stopped, SIGSTOP), shell_restores,
                      send(whom::program, SIGCONT), expect_after_continue(whom::program, stopped, SIGSTOP),
                      hand_terminal_to(shell), set_settings(settings_change::erase_ctrl_h),
                      send(whom::program, SIGCONT), expect_after_continue(whom::program, stopped, SIGTTOU),
                      restored_now, hand_terminal_to(job), send(whom::program, SIGCONT),
                      expect(whom::program, continued, SIGCONT), key_wait, press("q")},
            .end_value = 'q'},
        // After `trap '' TTOU` nothing stops a job that sets the terminal
        // from the background: bst waits until it is in the foreground,
        // told by fg's SIGCONT or, failing that, by a look now and then.
        job_control_case{.what = "SIGTTOU ignored, started in the background, then fg",
                         .input_from_file = true,
                         .in_background = true,
                         .steps = {pass_for(300ms), restored_now, hand_terminal_to(job), send(whom::job, SIGCONT),
                                   key_wait, press("q")},
                         .end_value = 'q',
                         .ignored = {SIGTTOU}},
        job_control_case{.what = "SIGTTOU and SIGTTIN ignored, started in the background, given the terminal alone",
                         .input_from_file = true,
                         .in_background = true,
                         .steps = {pass_for(300ms), restored_now, hand_terminal_to(job), key_wait, press("q")},
                         .end_value = 'q',
                         .ignored = {SIGTTOU, SIGTTIN}}),
    row_name);

// Each moment of taking up key mode, hit by a signal the preload sends
// there.  Key mode is taken up in the foreground only, from the settings
// found then, never from settings a shell put back; what was typed before it
// is dropped; and what the user or the shell set meanwhile is what the
// terminal gets back.
const step key_mode_on = only(action::wait_key_mode);

INSTANTIATE_TEST_SUITE_P(
    TakingUpKeyMode, JobControl,
    testing::Values(
        // Stopped between the change and the read back: bash puts its own
        // settings back meanwhile, and they are no key mode to wait in.
        job_control_case{.what = "SIGSTOP just after the change, the shell's settings put back, then fg",
                         .input_from_file = true,
                         .inject = "tcsetattr:1:STOP:after",
                         .steps = {expect(whom::program, stopped, SIGSTOP), key_mode_on, hand_terminal_to(shell),
                                   shell_restores, hand_terminal_to(job), send(whom::program, SIGCONT),
                                   expect(whom::program, continued, SIGCONT), key_wait, press("\r")},
                         .end_value = 13},
        job_control_case{.what = "SIGTTIN just after the change, then SIGCONT",
                         .input_from_file = true,
                         .inject = "tcsetattr:1:TTIN:after",
                         .steps = {expect(whom::program, stopped, SIGTTIN), restored_now, send(whom::program, SIGCONT),
                                   expect(whom::program, continued, SIGCONT), key_wait, press("q")},
                         .end_value = 'q'},
        job_control_case{.what = "SIGTTIN while the settings are read back after the change, then SIGCONT",
                         .input_from_file = true,
                         .inject = "tcgetattr:2:TTIN",
                         .steps = {expect(whom::program, stopped, SIGTTIN), restored_now, send(whom::program, SIGCONT),
                                   expect(whom::program, continued, SIGCONT), key_wait, press("q")},
                         .end_value = 'q'},
        // Stopped between the read of the settings and the change: the
        // user's stty while stopped is what the terminal gets back.
        job_control_case{
            .what = "SIGSTOP just after the settings are read, stty while stopped, then fg",
            .input_from_file = true,
            .inject = "tcgetattr:1:STOP:after",
            .steps = {expect(whom::program, stopped, SIGSTOP), hand_terminal_to(shell),
                      set_settings(settings_change::erase_ctrl_h), hand_terminal_to(job), send(whom::program, SIGCONT),
                      expect(whom::program, continued, SIGCONT), key_wait, press("q")},
            .end_value = 'q'},
        // A key typed as key mode is taken up, before the input is dropped,
        // is not the key.
        job_control_case{.what = "a key typed while key mode is taken up",
                         .input_from_file = true,
                         .inject = "tcsetattr:1:STOP:after",
                         .steps = {expect(whom::program, stopped, SIGSTOP), press("x"), send(whom::program, SIGCONT),
                                   expect(whom::program, continued, SIGCONT), key_wait, press("q")},
                         .end_value = 'q'},
        // After `trap '' TTOU` nothing stops the change from the
        // background: one made just after the shell took the terminal
        // back is put back at once, and key mode waits for fg.
        job_control_case{
            .what = "SIGTTOU ignored, the shell takes the terminal just before the change, then fg",
            .input_from_file = true,
            .inject = "tcsetattr:1:STOP",
            .steps = {expect(whom::program, stopped, SIGSTOP), hand_terminal_to(shell), send(whom::program, SIGCONT),
                      expect(whom::program, continued, SIGCONT), pass_for(300ms), restored_now, hand_terminal_to(job),
                      send(whom::job, SIGCONT), key_wait, press("q")},
            .end_value = 'q',
            .ignored = {SIGTTOU}}),
    row_name);

// What was typed for the key wait is bst's wherever it gives the terminal
// up: a key typed just before an ending signal or a stop is not left for
// the shell (the preload stops bst, or sends the stop, as it reads the key).
INSTANTIATE_TEST_SUITE_P(
    AKeyTypedThenASignal, JobControl,
    testing::Values(job_control_case{.what = "a key typed, then SIGTERM before it is read",
                                     .input_from_file = true,
                                     .inject = "read:1:STOP",
                                     .steps = {key_wait, press("x"), expect(whom::program, stopped, SIGSTOP),
                                               send(whom::program, SIGTERM), send(whom::program, SIGCONT)},
                                     .end = signalled,
                                     .end_value = SIGTERM},
                    job_control_case{.what = "a key typed just before a stop",
                                     .input_from_file = true,
                                     .inject = "read:1:TSTP",
                                     .steps = {key_wait, press("x"), expect(whom::program, stopped, SIGTSTP),
                                               restored_now, with_keys(action::shell_reads, ""),
                                               send(whom::program, SIGCONT), expect(whom::program, continued, SIGCONT)},
                                     .end_value = 'x'}),
    row_name);

}  // namespace
