// The real program on a pseudo-terminal, driven as a person at a terminal
// would drive it: a small shell-like process makes the terminal its
// controlling terminal and runs bst in a foreground process group of its own;
// the test reads the screen, types keys, sends signals and watches the
// program stop, continue and end.  Every wait has a timeout, and a session
// that is dropped kills whatever is left of the program.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where the program's standard input and output point.
enum class pty_input { terminal, file, closed, directory };
enum class pty_output { terminal, file, closed, full_device };

struct pty_options {
    // "NAME=value" to set, or "NAME" to remove, on top of this environment.
    std::vector<std::string> environment;
    pty_input input = pty_input::terminal;
    std::string input_file;  // the file's bytes, with pty_input::file
    // A file's contents show in pty_output_file.
    pty_output output = pty_output::terminal;
    // Standard error to a file of its own (see pty_errors) instead of the
    // terminal.
    bool errors_to_file = false;
    // Without one (a session with no terminal, as under setsid) the program
    // has no /dev/tty: it can still read a key from standard input when that
    // is the pseudo-terminal, but with input from a file none can be read.
    bool controlling_terminal = true;
    // Typed on the terminal before the program starts.
    std::string typed_before_start;
};

// What the shell-like parent saw happen to the program.
struct pty_event {
    enum kind_type { exited, signalled, stopped, continued };
    kind_type kind;
    int value;  // the exit status or the signal number
    std::chrono::steady_clock::time_point when;
};

struct pty_session {
    int master = -1;
    int slave = -1;  // held by the test, so the terminal outlives the program
    int events = -1;
    int output_file = -1;
    int errors_file = -1;
    pid_t shell = -1;
    pid_t program = -1;
    bool ended = false;
    // Everything the program has written on the terminal (the echo of what
    // was typed included), and how far the waits have matched it.
    std::string screen;
    std::size_t matched = 0;
    termios settings_at_start{};

    pty_session() = default;
    pty_session(const pty_session&) = delete;
    pty_session& operator=(const pty_session&) = delete;
    ~pty_session();
};

constexpr std::chrono::milliseconds pty_timeout{5000};

// Opens the terminal and starts the program on it.
void pty_start(pty_session& session, const pty_options& options = {});

// Types bytes on the terminal, as the keyboard would send them.
void pty_type(const pty_session& session, std::string_view keys);

// Types first, waits delay on purpose (the gap is what is under test), then
// types second: one key whose bytes arrive apart, as over ssh.
void pty_type_apart(const pty_session& session, std::string_view first, std::chrono::milliseconds delay,
                    std::string_view second);

// Waits until text appears on the screen after what earlier waits matched;
// true once it has, and the match then moves past it.
bool pty_wait_for(pty_session& session, std::string_view text, std::chrono::milliseconds timeout = pty_timeout);

// The next thing that happens to the program, or nothing within timeout.
std::optional<pty_event> pty_wait_event(pty_session& session, std::chrono::milliseconds timeout = pty_timeout);

// Waits until the program has ended, killing it if it has not within
// timeout; the end, or nothing if it had to be killed.
std::optional<pty_event> pty_wait_end(pty_session& session, std::chrono::milliseconds timeout = pty_timeout);

// Waits until the terminal has been taken out of canonical mode (key mode),
// which shows in its settings alone.
bool pty_wait_key_mode(pty_session& session, std::chrono::milliseconds timeout = pty_timeout);

// The terminal's settings now.
termios pty_settings(const pty_session& session);

// The bytes typed on the terminal that nobody has read; the settings are left
// as they were.
std::string pty_unread_input(pty_session& session);

// What the program wrote to its output file, with pty_output::file.
std::string pty_output_file(const pty_session& session);

// What the program wrote to standard error, with errors_to_file.
std::string pty_errors(const pty_session& session);

// Closes the terminal's master side: the terminal hangs up.
void pty_hang_up(pty_session& session);

// The fields of two terminal settings that differ, "" when none does.
std::string settings_difference(const termios& before, const termios& after);
