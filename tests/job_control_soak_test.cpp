// Random schedules of what a user, the shell and the system do to bst on a
// pseudo-terminal under job control: stops, continues, ending signals, the
// shell's bg and fg, the shell taking the terminal back, a hang-up, keys, a
// line typed at the shell's prompt, a key another reader tries to take, and
// stalls, 0 to 300 ms apart, from the dialogue on into the key wait; in a
// shell that lets SIGTTOU stop a background job, or one that ignores it.
// Each schedule comes from a fixed seed.  After it the job is brought to the
// foreground and continued (once more if it is seen stopped again, as a
// shell would report it and the user type fg again), and a key is typed
// once key mode is on.  Then bst must have ended by a key typed or a signal
// sent, within a bound, with the terminal's settings as they were, every
// field, and little CPU time used (no spin).  A failure prints the seed and
// the schedule; BST_SOAK_SEED replays one seed, BST_SOAK_SCHEDULES sets how
// many each shard runs.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/launcher.h"
#include "support/messages.h"
#include "support/test_helpers.h"

namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

constexpr int shard_count = 4;
constexpr int schedules_per_shard = 18;  // about a minute of schedules in all
// Generous for a loaded machine, and still far below a hang.
constexpr milliseconds end_bound{5000};
constexpr milliseconds cpu_bound{500};
// Time for bst to take up key mode after the final continue before it counts as stopped again.
constexpr milliseconds stopped_again_after{200};
// Time for bst to end by the final key before that press counts as dropped.
constexpr milliseconds dropped_after{1000};

enum class move {
    stop_job,       // SIGTSTP to the job's group, as kill -TSTP -PGID
    stop_wrapper,   // SIGTSTP to the wrapper alone (bst under a wrapper)
    sigstop,        // SIGSTOP to bst
    sigcont,        // SIGCONT to bst
    ending_signal,  // SIGTERM, SIGHUP, SIGINT or SIGQUIT to bst
    sigwinch,       // the window resized
    bg,             // the shell keeps the terminal and continues the job
    fg,             // the shell hands the terminal to the job and continues it
    shell_takes,    // the shell takes the terminal and puts its settings back
    key,            // a letter typed
    line,           // a line typed at the shell's prompt: "ls" and Enter
    key_taken,      // a letter typed, which another reader of the terminal tries to take first
    stall,          // nothing
    hang_up,        // the terminal closed: the last move
};

struct scheduled_move {
    move what;
    milliseconds before;  // the pause before it
    int signal = 0;       // with ending_signal
    char key = 0;         // with key
};

struct schedule {
    std::uint32_t seed;
    bool under_wrapper;
    milliseconds numbers_late;  // the numbers reach the input pipe this late
    std::vector<scheduled_move> moves;
    bool ttou_ignored = false;  // by the shell, as after `trap '' TTOU`: nothing stops bst in the background
};

const char* move_name(move what)
{
    constexpr const char* names[] = {"stop_job", "stop_wrapper", "SIGSTOP", "SIGCONT",     "signal",
                                     "SIGWINCH", "bg",           "fg",      "shell_takes", "key",
                                     "line",     "key_taken",    "stall",   "hang_up"};
    return names[static_cast<int>(what)];
}

std::string schedule_text(const schedule& s)
{
    std::ostringstream text;
    text << "seed " << s.seed << (s.under_wrapper ? ", under a wrapper" : ", bst as the job") << ", numbers "
         << s.numbers_late.count() << " ms late" << (s.ttou_ignored ? ", SIGTTOU ignored:" : ":");
    for (const scheduled_move& m : s.moves) {
        text << " +" << m.before.count() << "ms " << move_name(m.what);
        if (m.signal != 0) {
            text << " " << m.signal;
        }
        if (m.key != 0) {
            text << " '" << m.key << "'";
        }
    }
    return text.str();
}

// Drawn with the generator's raw numbers, not a distribution, so that a seed
// gives the same schedule with every standard library.
schedule draw_schedule(std::uint32_t seed)
{
    std::mt19937 random(seed);
    const auto below = [&](unsigned n) { return static_cast<int>(random() % n); };
    // How often each move comes: ending signals and hang-ups are rare, so
    // that most schedules reach the final key.
    constexpr move weighted[] = {
        move::stop_job, move::stop_job,    move::stop_wrapper, move::stop_wrapper, move::sigstop, move::sigstop,
        move::sigcont,  move::sigcont,     move::bg,           move::bg,           move::fg,      move::fg,
        move::fg,       move::shell_takes, move::shell_takes,  move::shell_takes,  move::key,     move::key,
        move::key,      move::line,        move::key_taken,    move::sigwinch,     move::stall,   move::ending_signal};
    constexpr int ending_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
    schedule s{seed, below(2) == 1, milliseconds{below(301)}, {}};
    const int count = 3 + below(6);
    for (int i = 0; i < count; ++i) {
        scheduled_move m{weighted[below(std::size(weighted))], milliseconds{below(301)}};
        if (m.what == move::stop_wrapper && !s.under_wrapper) {
            m.what = move::stop_job;
        }
        if (m.what == move::ending_signal) {
            m.signal = ending_signals[below(std::size(ending_signals))];
        }
        if (m.what == move::key || m.what == move::key_taken) {
            m.key = static_cast<char>('a' + below(25));
        }
        s.moves.push_back(m);
    }
    if (below(40) == 0) {
        s.moves.push_back({move::hang_up, milliseconds{below(301)}});
    }
    // Drawn last, so that the moves of a seed stay those it had before.
    s.ttou_ignored = below(4) == 0;
    return s;
}

// What may end bst, as the schedule has gone.
struct expected_end {
    std::string keys;          // typed: any of them may be the key
    std::vector<int> signals;  // sent: any of them may end it
    bool hung_up = false;
};

// "" when bst ended as the schedule allows.
std::string wrong_end(const std::optional<process_event>& end, const expected_end& expected)
{
    std::ostringstream wrong;
    if (!end) {
        wrong << "no end within " << end_bound.count() << " ms of the final key; ";
    } else if (end->kind == process_event::exited) {
        const bool by_key = end->value != 0 && expected.keys.find(static_cast<char>(end->value)) != std::string::npos;
        // Without a terminal no key can be read: 0, or 1 when the output,
        // which went to the terminal, failed.
        const bool without_key = expected.hung_up && (end->value == 0 || end->value == 1);
        if (!by_key && !without_key) {
            wrong << "exited with " << end->value << ", typed \"" << expected.keys << "\"; ";
        }
    } else if (end->kind != process_event::signalled ||
               std::find(expected.signals.begin(), expected.signals.end(), end->value) == expected.signals.end()) {
        wrong << describe(end) << ", not by a signal sent; ";
    }
    return wrong.str();
}

void play(bst_session& session, const scheduled_move& m, expected_end& expected)
{
    pass_time(session, m.before);
    const pid_t job = -job_group(session);
    switch (m.what) {
        case move::stop_job:
            kill(job, SIGTSTP);
            break;
        case move::stop_wrapper:
            kill(session.wrapper, SIGTSTP);
            break;
        case move::sigstop:
            kill(session.program, SIGSTOP);
            break;
        case move::sigcont:
            kill(session.program, SIGCONT);
            break;
        case move::ending_signal:
            kill(session.program, m.signal);
            expected.signals.push_back(m.signal);
            break;
        case move::sigwinch:
            kill(session.program, SIGWINCH);
            break;
        case move::bg:
            give_terminal(session, terminal_owner::shell);
            kill(job, SIGCONT);
            break;
        case move::fg:
            give_terminal(session, terminal_owner::job);
            kill(job, SIGCONT);
            break;
        case move::shell_takes: {
            give_terminal(session, terminal_owner::shell);
            tcsetattr(session.slave, TCSANOW, &session.settings_at_start);
            break;
        }
        case move::key:
            type_keys(session, std::string(1, m.key));
            expected.keys += m.key;
            break;
        case move::line:
            type_keys(session, "ls\r");
            expected.keys += "ls\r\n";
            break;
        case move::key_taken:
            type_keys(session, std::string(1, m.key));
            read_as_another_reader(session);
            expected.keys += m.key;
            break;
        case move::stall:
            break;
        case move::hang_up:
            hang_up(session);
            expected.hung_up = true;
            expected.signals.push_back(SIGHUP);
            break;
    }
}

// What the end of a schedule had to do twice, as a user would.
struct done_twice {
    bool continued = false;
    bool pressed = false;
};

// bst on the terminal, its numbers coming late through a pipe.
launch_options schedule_options(const schedule& s)
{
    launch_options options;
    options.terminal = terminal_kind::controlling;
    options.input = stream_kind::pipe;
    options.late_input = "50 30 70 30 20 40 60 80 10 90 70\n";
    options.late_by = s.numbers_late;
    options.output = stream_kind::terminal;
    options.errors = stream_kind::terminal;
    options.under_wrapper = s.under_wrapper;
    if (s.ttou_ignored) {
        options.ignored_signals = {SIGTTOU};
    }
    options.environment = utf8_locale;
    return options;
}

// Runs one schedule; "" when everything held, else what did not.
std::string run_schedule(const schedule& s, done_twice& twice)
{
    bst_session session;
    launch(session, schedule_options(s));
    expected_end expected;
    // Once bst has ended its pid may be another process's.
    for (std::size_t i = 0; i < s.moves.size() && !session.program_end; ++i) {
        play(session, s.moves[i], expected);
    }
    // The final fg (the terminal gone after a hang-up: only the continue),
    // and a key once key mode is on.
    if (!expected.hung_up) {
        give_terminal(session, terminal_owner::job);
    }
    kill(-job_group(session), SIGCONT);
    const auto continued_at = std::chrono::steady_clock::now();
    std::ostringstream failure;
    const auto continue_once_more = [&] {
        if (!twice.continued && std::chrono::steady_clock::now() > continued_at + stopped_again_after &&
            is_stopped(session.program)) {
            kill(-job_group(session), SIGCONT);
            twice.continued = true;
        }
    };
    const auto key_mode_or_end = [&] { return session.program_end.has_value() || wait_key_mode(session, 10ms); };
    bool ready = expected.hung_up;
    while (!ready && std::chrono::steady_clock::now() < continued_at + end_bound) {
        ready = key_mode_or_end();
        // The window bst's handler of a stop leaves: a continue that comes
        // within about a tenth of a millisecond of the stop may pass for one
        // that came before it (one is lost where its own kill() drops a
        // pending continue), and bst stays stopped.  The shell then sees the
        // job stopped again, and fg is typed again.
        if (!ready) {
            continue_once_more();
        }
    }
    const milliseconds cpu = cpu_time(session.program);
    if (!ready) {
        failure << "neither key mode nor an end within " << end_bound.count() << " ms of the final continue; ";
    }
    const bool pressed = ready && !session.program_end && !expected.hung_up;
    if (pressed) {
        type_keys(session, "z");
        expected.keys += 'z';
    }
    const auto pressed_at = std::chrono::steady_clock::now();
    // A hang-up may end the wrapper before bst: then nobody reports bst's
    // end, and it shows in bst's pid having gone.
    const auto gone_unreported = [&] {
        return expected.hung_up && session.wrapper_ended && !session.program_end && kill(session.program, 0) != 0;
    };
    const auto end_until = std::chrono::steady_clock::now() + end_bound;
    while (!session.program_end && !gone_unreported() && std::chrono::steady_clock::now() < end_until) {
        pass_time(session, 10ms);
        // Key mode seen on may be the one a stop's handler is just leaving:
        // bst may then stay stopped, as above, and key mode taken up again
        // drops what the terminal took in meanwhile, the key with it.  At
        // worst one press is lost, and the user presses again.
        continue_once_more();
        if (pressed && !twice.pressed && std::chrono::steady_clock::now() > pressed_at + dropped_after &&
            (terminal_settings(session).c_lflag & ICANON) == 0) {
            type_keys(session, "z");
            twice.pressed = true;
        }
    }
    if (!gone_unreported()) {
        failure << wrong_end(wait_end(session, 0ms), expected);
    }
    if (!expected.hung_up) {
        const std::string difference = settings_difference(session.settings_at_start, terminal_settings(session));
        if (!difference.empty()) {
            failure << "settings changed: " << difference;
        }
    }
    if (cpu > cpu_bound) {
        failure << "CPU time " << cpu.count() << " ms; ";
    }
    return failure.str();
}

std::uint32_t environment_number(const char* name, std::uint32_t otherwise)
{
    const char* value = std::getenv(name);
    return value != nullptr ? static_cast<std::uint32_t>(std::strtoul(value, nullptr, 10)) : otherwise;
}

class Soak : public testing::TestWithParam<int> {};

TEST_P(Soak, EveryScheduleEndsAsExpectedWithTheTerminalAsFound)
{
    const int shard = GetParam();
    const std::uint32_t only_seed = environment_number("BST_SOAK_SEED", 0);
    if (only_seed != 0 && static_cast<int>((only_seed - 1) % shard_count) != shard) {
        GTEST_SKIP() << "seed " << only_seed << " belongs to another shard";
    }
    const std::uint32_t count = only_seed != 0 ? 1 : environment_number("BST_SOAK_SCHEDULES", schedules_per_shard);
    int failures = 0;
    int continued_twice = 0;
    int pressed_twice = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t seed = only_seed != 0 ? only_seed : i * shard_count + static_cast<std::uint32_t>(shard) + 1;
        const schedule s = draw_schedule(seed);
        done_twice twice;
        std::string failure;
        try {
            failure = run_schedule(s, twice);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        continued_twice += twice.continued ? 1 : 0;
        pressed_twice += twice.pressed ? 1 : 0;
        if (!failure.empty()) {
            ++failures;
            ADD_FAILURE() << schedule_text(s) << "\n  " << failure << "\n  replay: BST_SOAK_SEED=" << seed;
        }
    }
    std::printf("shard %d: %u schedules, %d failed, %d continued twice, %d pressed twice\n", shard, count, failures,
                continued_twice, pressed_twice);
}

INSTANTIATE_TEST_SUITE_P(Schedules, Soak, testing::Range(0, shard_count),
                         [](const testing::TestParamInfo<int>& info) { return "shard" + std::to_string(info.param); });

}  // namespace
