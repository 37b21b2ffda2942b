// Starts the built program as a user's shell would and watches it: places
// its standard descriptors, builds its environment and waits on it with
// deadlines.  A small job-control shell (support/job_shell.h), a child of
// the test, leads a session of its own (with a pseudo-terminal as its
// controlling terminal, or with no terminal at all), runs bst as a job (on
// its own, or under a wrapper process as `sh -c 'bst; echo'` would),
// reports every change of the job's state, and hands the terminal to a
// process group when asked.
// The test reads the screen and the pipes, types keys, feeds input, sends
// signals and checks the terminal afterwards.  Every wait has a deadline;
// a session that is dropped kills whatever is left of the program.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/process_info.h"
#include "support/settings_difference.h"

// What one of the program's standard descriptors is.
enum class stream_kind {
    terminal,         // the pseudo-terminal
    file,             // a file: the input's bytes, or an empty one that the output fills
    pipe,             // a pipe whose other end the test holds
    closed,           // not open at all
    directory,        // "/", which cannot be read
    full_device,      // /dev/full, where every write fails
    readerless_pipe,  // a pipe whose reader has gone before the start
    other_terminal,   // a second pseudo-terminal, not the session's controlling one
};

enum class terminal_kind {
    none,             // no terminal at all, as under setsid, cron or CI
    controlling,      // a pseudo-terminal, the session's controlling terminal
    not_controlling,  // a pseudo-terminal, but the session has no controlling terminal
};

struct launch_options {
    terminal_kind terminal = terminal_kind::none;
    stream_kind input = stream_kind::file;
    stream_kind output = stream_kind::pipe;
    stream_kind errors = stream_kind::pipe;
    // The input file's bytes, or what the input pipe carries from the start.
    std::string input_bytes;
    // Sent through the input pipe late_by after the start.  The pipe is
    // closed once everything is sent, unless keep_input_open.
    std::string late_input;
    std::chrono::milliseconds late_by{0};
    bool keep_input_open = false;
    // O_NONBLOCK on the program's standard input or output, as a parent may
    // leave it.  The terminal is one open file: set on it, it is set for all
    // three.
    bool input_nonblocking = false;
    bool output_nonblocking = false;
    // The output pipe holds a full buffer of the test's own bytes when the
    // program starts, and is first read drain_after the start.  The filler
    // is never part of output_of().
    bool output_pipe_full = false;
    std::chrono::milliseconds drain_after{0};
    // Bytes the full pipe still takes: the first writes go through, a later
    // one waits for the drain.
    std::size_t output_pipe_room = 0;
    // Job control: started in the background (`bst &`), and under a wrapper
    // process rather than as the job itself.
    bool in_background = false;
    bool under_wrapper = false;
    // Left ignored by the program's parent, as nohup or a runtime may.
    std::vector<int> ignored_signals;
    // "NAME=value" to set, or "NAME" to remove, on top of this environment.
    std::vector<std::string> environment;
    // Typed on the terminal before the program starts.
    std::string typed_before_start;
};

// What the shell (or the wrapper) saw happen to a process.
struct process_event {
    enum kind_type { exited, signalled, stopped, continued };
    kind_type kind;
    int value;  // the exit status or the signal number
    std::chrono::steady_clock::time_point when;
};

enum class process_role { program, wrapper };

// The process group a shell can make the terminal's foreground.
enum class terminal_owner { job, shell };

struct bst_session {
    pid_t shell = -1;
    pid_t wrapper = -1;  // with under_wrapper
    pid_t program = -1;
    // The test's ends; -1 when not open.
    int master = -1;
    int slave = -1;  // held, so that the terminal outlives the program
    // The second pseudo-terminal of stream_kind::other_terminal.
    int other_master = -1;
    int other_slave = -1;
    int to_input = -1;
    int from_output = -1;
    int from_errors = -1;
    int input_file = -1;  // the input file's own open file, shared with the program
    int output_file = -1;
    int errors_file = -1;
    int reports = -1;   // from the shell and the wrapper
    int requests = -1;  // to the shell
    termios settings_at_start{};
    // Everything the terminal has shown (the echo of what was typed
    // included), and how far the screen waits have matched it; the same for
    // the output pipe.
    std::string screen;
    std::size_t screen_matched = 0;
    std::string output;
    std::size_t output_matched = 0;
    std::size_t filler_left = 0;
    std::string errors;
    // Input not yet sent through the pipe, now and later.
    std::string pending_input;
    std::string late_input;
    std::chrono::steady_clock::time_point late_at{};
    bool close_input_when_sent = true;
    std::chrono::steady_clock::time_point drain_at{};
    std::deque<process_event> program_events;
    std::deque<process_event> wrapper_events;
    std::optional<process_event> program_end;
    bool wrapper_ended = false;
    int terminal_handovers = 0;  // requests the shell has answered
    int last_handover_error = 0;

    bst_session() = default;
    bst_session(const bst_session&) = delete;
    bst_session& operator=(const bst_session&) = delete;
    ~bst_session();
};

constexpr std::chrono::milliseconds launch_timeout{5000};

// Opens the terminal, if any, and the descriptors, and starts the program.
void launch(bst_session& session, const launch_options& options);

// Starts a real interactive shell (argv[0] a path) instead of the tests'
// own, as a terminal window does: the leader of a session of its own, the
// pseudo-terminal its controlling terminal and all three standard
// descriptors, every signal at its default.  session.shell is its pid; the
// test types at its prompt, and fills in program, wrapper, program_end and
// wrapper_ended itself as it learns them (nothing reports them).
void launch_interactive_shell(bst_session& session, const std::vector<std::string>& argv,
                              const std::vector<std::string>& environment);

// The process group of the job: the wrapper's, or the program's.
pid_t job_group(const bst_session& session);

// Types bytes on the terminal, as the keyboard would send them.
void type_keys(const bst_session& session, std::string_view keys);

// Types first, waits delay on purpose (the gap is what is under test), then
// types second: one key whose bytes arrive apart, as over ssh.
void type_keys_apart(const bst_session& session, std::string_view first, std::chrono::milliseconds delay,
                     std::string_view second);

// More bytes for the input pipe, and the end of them.
void send_input(bst_session& session, std::string_view bytes);
void end_input(bst_session& session);

// Waits until text appears on the screen (or the output pipe) after what
// earlier waits matched; true once it has, and the match moves past it.
bool wait_for_screen(bst_session& session, std::string_view text, std::chrono::milliseconds timeout = launch_timeout);
bool wait_for_output(bst_session& session, std::string_view text, std::chrono::milliseconds timeout = launch_timeout);

// The next thing that happens to the program (or the wrapper), or nothing
// within timeout.
std::optional<process_event> wait_event(bst_session& session, process_role who = process_role::program,
                                        std::chrono::milliseconds timeout = launch_timeout);

// Waits until the program has ended and its pipes have given their last
// bytes, killing it if it has not ended within timeout; the end, or nothing
// if it had to be killed.
std::optional<process_event> wait_end(bst_session& session, std::chrono::milliseconds timeout = launch_timeout);

// Waits until the terminal is out of canonical mode (key mode), or has its
// settings of the start back; neither change is announced but in them.
// wait_key_mode waits until bst, in key mode, is asleep waiting for the key,
// so that a key typed next is the one it reads; wait_key_mode_set only until
// the settings show key mode, which a step held open inside the change
// shows already.
bool wait_key_mode(bst_session& session, std::chrono::milliseconds timeout = launch_timeout);
bool wait_key_mode_set(bst_session& session, std::chrono::milliseconds timeout = launch_timeout);
bool wait_settings_as_at_start(bst_session& session, std::chrono::milliseconds timeout = launch_timeout);
bool wait_settings(bst_session& session, const termios& expected, std::chrono::milliseconds timeout = launch_timeout);

// Lets time pass while the screen, the pipes and the reports are taken in,
// as every wait does.
void pass_time(bst_session& session, std::chrono::milliseconds duration);

// Waits until the process is stopped, as its state in /proc shows.  For bst
// under a wrapper this is the only way: the wrapper, its parent, is then
// stopped too and cannot report it.
bool wait_stopped(bst_session& session, pid_t pid, std::chrono::milliseconds timeout = launch_timeout);

// The shell makes owner's process group the terminal's foreground, as it
// does for `fg` and when a job stops; true once it has.
bool give_terminal(bst_session& session, terminal_owner owner);

// The terminal's settings now.
termios terminal_settings(const bst_session& session);

// The bytes typed on the terminal that nobody has read; the settings are
// left as they were.
std::string unread_input(bst_session& session);

// What another program reading the same terminal (a pager, a second job)
// takes of what was typed: as much as the present settings let it read at
// once, through an open file of its own; the settings stay as they are.
std::string read_as_another_reader(bst_session& session);

// Closes the terminal's master side: the terminal hangs up.
void hang_up(bst_session& session);

// What the program wrote to its standard output or error, through a pipe
// or into a file.
std::string output_of(const bst_session& session);
std::string errors_of(const bst_session& session);

// With input from a file, what its next reader gets once the program is
// done with it, as `cat` after `bst` on the same open file would: read from
// where the program left the file's position.  "" for any other input.
std::string rest_of_input(const bst_session& session);

// An event as words, for failure messages.
std::string describe(const std::optional<process_event>& event);

// One whole run without a terminal, for tests that only compare bytes.
struct run_result {
    std::string output;         // standard output, when a pipe or a file
    std::string errors;         // standard error, likewise
    std::string rest_of_input;  // see rest_of_input()
    int exit_status = -1;       // -1 unless the program exited
    int signal = 0;             // the signal that ended it, if one did
    bool timed_out = false;
    double seconds = 0;  // from start to exit
};

// input becomes options.input_bytes; the run is killed after timeout.
run_result run_bst(const std::string& input, launch_options options = {},
                   std::chrono::milliseconds timeout = std::chrono::milliseconds{10000});
