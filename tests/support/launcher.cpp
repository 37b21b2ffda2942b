// The test's side of support/launcher.h: the session.  It opens the
// terminal and the pipes, forks the shell of support/job_shell.h, and takes
// in the screen, the pipes and the shell's reports while it waits.
#include "support/launcher.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <stdexcept>
#include <thread>

#include "support/job_shell.h"
#include "support/process_info.h"
#include "support/test_helpers.h"

namespace {

using clock_type = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The program's end of one of its standard descriptors, and the test's.
struct stream_ends {
    // Stays -1 for a closed stream; for a terminal stream it is the session's slave itself, not a
    // copy.
    int program = -1;
    int test = -1;  // the other end of a pipe, or the file to read back
    // Set where only the program should keep its end. While the test still held the write end of
    // an output pipe, reading that pipe would never come to its end.
    bool close_once_started = false;
};

// A pipe, read end first, closed across exec.
std::array<int, 2> make_pipe()
{
    std::array<int, 2> ends{-1, -1};
    if (pipe2(ends.data(), O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    return ends;
}

stream_ends open_stream(bst_session& session, stream_kind kind, const std::string& file_bytes, bool is_input)
{
    const int terminal = session.slave;
    switch (kind) {
        case stream_kind::other_terminal:
            if (session.other_slave < 0) {
                if (openpty(&session.other_master, &session.other_slave, nullptr, nullptr, nullptr) != 0) {
                    throw std::runtime_error("cannot open a second pseudo-terminal");
                }
                fcntl(session.other_master, F_SETFD, FD_CLOEXEC);
                fcntl(session.other_slave, F_SETFD, FD_CLOEXEC);
                set_nonblocking(session.other_master);
            }
            return {session.other_slave, -1, false};
        case stream_kind::terminal:
            if (terminal < 0) {
                throw std::runtime_error("a terminal stream needs a terminal");
            }
            return {terminal, -1, false};
        case stream_kind::file: {
            const int fd = memory_file(is_input ? file_bytes : "");
            return {fd, fd, false};
        }
        case stream_kind::pipe: {
            const std::array<int, 2> ends = make_pipe();
            set_nonblocking(is_input ? ends[1] : ends[0]);
            return is_input ? stream_ends{ends[0], ends[1], true} : stream_ends{ends[1], ends[0], true};
        }
        case stream_kind::closed:
            return {};
        case stream_kind::readerless_pipe: {
            const std::array<int, 2> ends = make_pipe();
            close(ends[0]);
            return {ends[1], -1, true};
        }
        case stream_kind::directory:
        case stream_kind::full_device: {
            const int fd = kind == stream_kind::directory ? open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                                          : open("/dev/full", O_WRONLY | O_CLOEXEC);
            if (fd < 0) {
                throw std::runtime_error("cannot open the program's standard files");
            }
            return {fd, -1, true};
        }
    }
    return {};
}

// Fills a pipe through its write end until it takes no more than room
// bytes; how many bytes that was.
std::size_t fill_pipe(int write_end, std::size_t room)
{
    // O_NONBLOCK belongs to the open file, which the program inherits, so the flags are kept here
    // and put back once the pipe is full.
    const int flags = fcntl(write_end, F_GETFL);
    fcntl(write_end, F_SETFL, flags | O_NONBLOCK);
    const std::string block(4096, '#');
    const int capacity = fcntl(write_end, F_GETPIPE_SZ);
    // With a room of 0, or a capacity that cannot be read, the limit is SIZE_MAX and only a
    // refused write stops the filling. With a capacity of 65536 and a room of 100, left is 65436:
    // fifteen blocks make 61440, and a last write of 3996 ends it.
    std::size_t left = capacity > 0 && room > 0 ? static_cast<std::size_t>(capacity) - room : SIZE_MAX;
    std::size_t filled = 0;
    // Whole blocks first, then single bytes into what a block cannot fill.
    for (const std::size_t size : {block.size(), std::size_t{1}}) {
        // A non-blocking write of up to PIPE_BUF bytes goes in whole or not at all, so a refused
        // block may still leave space that the pass of single bytes uses up.
        for (ssize_t put = 0; left > 0 && (put = write(write_end, block.data(), std::min(size, left))) > 0;) {
            filled += static_cast<std::size_t>(put);
            left -= static_cast<std::size_t>(put);
        }
    }
    fcntl(write_end, F_SETFL, flags);
    return filled;
}

// Runs before the fork and before the streams are opened, as they may use the slave. The settings
// are saved before anything can change them, and the early keys are typed while no program exists
// to read them.
void open_terminal(bst_session& session, const std::string& typed_before_start)
{
    if (openpty(&session.master, &session.slave, nullptr, nullptr, nullptr) != 0) {
        throw std::runtime_error("cannot open a pseudo-terminal");
    }
    // openpty takes no close-on-exec flag, so it is set on both sides afterwards.
    fcntl(session.master, F_SETFD, FD_CLOEXEC);
    fcntl(session.slave, F_SETFD, FD_CLOEXEC);
    set_nonblocking(session.master);
    tcgetattr(session.slave, &session.settings_at_start);
    type_keys(session, typed_before_start);
}

// Resetting to -1 makes a second close harmless and takes the descriptor out of pump, as poll
// skips negative descriptors.
void close_fd(int& fd)
{
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

// Turns a wait status into an event. The time is when the test takes in the report, which can be
// later than the change itself. A status that is no exit, signal or stop counts as a continue.
process_event event_from_status(int status)
{
    const auto now = clock_type::now();
    if (WIFEXITED(status)) {
        return {process_event::exited, WEXITSTATUS(status), now};
    }
    if (WIFSIGNALED(status)) {
        return {process_event::signalled, WTERMSIG(status), now};
    }
    if (WIFSTOPPED(status)) {
        return {process_event::stopped, WSTOPSIG(status), now};
    }
    return {process_event::continued, SIGCONT, now};
}

bool is_end(const process_event& event)
{
    return event.kind == process_event::exited || event.kind == process_event::signalled;
}

// Files one report into the session. The waits look only at the fields set here, so nothing the
// shell says is seen until a pump has passed through this.
void take_report(bst_session& session, const report& r)
{
    switch (r.tag) {
        case report::program_started:
            session.program = r.value;
            break;
        case report::wrapper_started:
            session.wrapper = r.value;
            break;
        case report::program_status: {
            const process_event event = event_from_status(r.value);
            session.program_events.push_back(event);
            if (is_end(event)) {
                // Kept apart from the queue, since wait_event removes what it returns while
                // wait_end and the destructor must still know that the program has ended.
                session.program_end = event;
            }
            break;
        }
        case report::wrapper_status: {
            const process_event event = event_from_status(r.value);
            session.wrapper_events.push_back(event);
            session.wrapper_ended = session.wrapper_ended || is_end(event);
            break;
        }
        case report::terminal_handed:
            // A count rather than a flag, so that give_terminal can tell a new answer from an
            // earlier one.
            ++session.terminal_handovers;
            session.last_handover_error = r.value;
            break;
    }
}

// Reads record after record until the non-blocking pipe is empty. An empty pipe gives -1 and
// leaves it open; 0 means that the last write end has closed.
void take_reports(bst_session& session)
{
    for (;;) {
        report r{};
        const ssize_t got = read(session.reports, &r, sizeof r);
        if (got == sizeof r) {
            take_report(session, r);
        } else {
            if (got == 0) {
                close_fd(session.reports);  // the shell and the wrapper are gone
            }
            return;
        }
    }
}

// Reads until nothing is ready. An error ends the loop just as an empty terminal does, and the
// master stays open.
void take_screen(bst_session& session)
{
    std::array<char, 4096> chunk{};
    for (ssize_t got = 0; (got = read(session.master, chunk.data(), chunk.size())) > 0;) {
        session.screen.append(chunk.data(), static_cast<std::size_t>(got));
    }
}

// Takes what a pipe has, less the first `skip` bytes; closes it at its end.
void take_pipe(int& fd, std::string& into, std::size_t& skip)
{
    std::array<char, 4096> chunk{};
    // One read a round is enough: if more is waiting, the next poll returns at once.
    const ssize_t got = read(fd, chunk.data(), chunk.size());
    if (got > 0) {
        const auto size = static_cast<std::size_t>(got);
        // The filler comes first in the pipe and may end inside a chunk. With 100 bytes still to
        // skip and 150 read, skip drops to 0 and the last 50 bytes are kept.
        const std::size_t skipped = std::min(skip, size);
        skip -= skipped;
        into.append(chunk.data() + skipped, size - skipped);
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        close_fd(fd);
    }
}

void give_input(bst_session& session)
{
    // The pipe may take only part of this; the rest stays at the front of pending_input for a
    // later round.
    const ssize_t put = write(session.to_input, session.pending_input.data(), session.pending_input.size());
    if (put > 0) {
        session.pending_input.erase(0, static_cast<std::size_t>(put));
    } else if (put < 0 && errno != EINTR && errno != EAGAIN) {
        // The program has closed its end or gone: the rest cannot arrive.
        session.pending_input.clear();
        session.late_input.clear();
        close_fd(session.to_input);
    }
}

// Moves the late input along and closes the input once it is all sent.
void schedule_input(bst_session& session, clock_type::time_point now)
{
    // Late input joins the end of the queue, so it can never overtake bytes that are still unsent.
    if (!session.late_input.empty() && now >= session.late_at) {
        session.pending_input += session.late_input;
        session.late_input.clear();
    }
    // Closing is how the program sees the end of its input, so it must wait for both queues to
    // empty. A write that empties them is followed by the close in the next round.
    if (session.pending_input.empty() && session.late_input.empty() && session.close_input_when_sent) {
        close_fd(session.to_input);
    }
}

// Waits for one round of anything, until `until` at most: takes in the
// screen, the pipes and the reports, and sends what input is due.
void pump(bst_session& session, clock_type::time_point until)
{
    const auto now = clock_type::now();
    schedule_input(session, now);
    // Until drain_at the output pipe is left out of the poll, so a full pipe stays full and the
    // program's write really has to wait.
    const bool draining = now >= session.drain_at;
    auto wake = until;
    // The poll must end in time for the late input and the first drain, as neither makes a
    // descriptor ready.
    if (!session.late_input.empty()) {
        wake = std::min(wake, session.late_at);
    }
    if (!draining && session.from_output >= 0) {
        wake = std::min(wake, session.drain_at);
    }
    // The order of the slots is what the checks below index. The input pipe is polled only while
    // bytes are pending: an idle pipe is nearly always writable, and the poll would return at
    // once, round after round.
    std::array<pollfd, 5> fds{{{session.master, POLLIN, 0},
                               {draining ? session.from_output : -1, POLLIN, 0},
                               {session.from_errors, POLLIN, 0},
                               {session.pending_input.empty() ? -1 : session.to_input, POLLOUT, 0},
                               {session.reports, POLLIN, 0}}};
    // Rounded up, since 0.4 ms cut down to 0 would make the callers spin until the deadline. Held
    // at zero or more, because a negative timeout makes poll wait without limit.
    const auto left = std::max(std::chrono::ceil<milliseconds>(wake - now), milliseconds::zero());
    // A timeout and an interrupted poll end the round alike; wait_until then looks at its
    // condition and the clock again.
    if (poll(fds.data(), fds.size(), static_cast<int>(left.count())) <= 0) {
        return;
    }
    // Any event counts, not just POLLIN: a hang-up or an error must also reach the read that
    // closes the descriptor.
    if (fds[0].revents != 0) {
        take_screen(session);
    }
    if (fds[1].revents != 0) {
        take_pipe(session.from_output, session.output, session.filler_left);
    }
    if (fds[2].revents != 0) {
        std::size_t no_filler = 0;
        take_pipe(session.from_errors, session.errors, no_filler);
    }
    if (fds[3].revents != 0) {
        give_input(session);
    }
    if (fds[4].revents != 0) {
        take_reports(session);
    }
}

// Pumps until done() holds or the deadline passes.  Changes that nothing
// announces are looked for every `every`.
template <typename Done>
bool wait_until(bst_session& session, clock_type::time_point until, Done done, milliseconds every = milliseconds{0})
{
    for (;;) {
        // Tested before the clock, so a condition met in the last round still counts, and a
        // timeout of 0 still looks once.
        if (done()) {
            return true;
        }
        const auto now = clock_type::now();
        if (now >= until) {
            return false;
        }
        // With an interval of 2 ms a silent change, such as new terminal settings, is noticed
        // within about that time, though no descriptor wakes the poll.
        pump(session, every.count() > 0 ? std::min(until, now + every) : until);
    }
}

// seen and matched are the session's own fields, so what pump appends is searched at the next
// look. A wait that fails leaves matched alone, and a later one searches the same text again.
bool wait_for_text(bst_session& session, const std::string& seen, std::size_t& matched, std::string_view text,
                   milliseconds timeout)
{
    return wait_until(session, clock_type::now() + timeout, [&] {
        const std::size_t found = seen.find(text, matched);
        if (found == std::string::npos) {
            return false;
        }
        // After "one two", a wait for "one" moves this to 3; a second wait for "one" then needs it
        // to appear again.
        matched = found + text.size();
        return true;
    });
}

// pread at an explicit offset leaves the file position alone. The program shares that position, so
// a plain read here would move the place of its next write. Returns "" for a descriptor of -1.
std::string file_contents(int fd)
{
    std::string contents;
    std::array<char, 4096> chunk{};
    for (ssize_t got = 0;
         fd >= 0 && (got = pread(fd, chunk.data(), chunk.size(), static_cast<off_t>(contents.size()))) > 0;) {
        contents.append(chunk.data(), static_cast<std::size_t>(got));
    }
    return contents;
}

}  // namespace

bst_session::~bst_session()
{
    if (program > 0 && !program_end) {
        kill(program, SIGKILL);
    }
    if (wrapper > 0 && !wrapper_ended) {
        kill(wrapper, SIGKILL);
    }
    if (shell > 0) {
        kill(shell, SIGKILL);
        waitpid(shell, nullptr, 0);
    }
    for (int* fd : {&master, &slave, &other_master, &other_slave, &to_input, &from_output, &from_errors, &input_file,
                    &output_file, &errors_file, &reports, &requests}) {
        close_fd(*fd);
    }
}

void launch(bst_session& session, const launch_options& options)
{
    // A program that stops reading must not kill the test with SIGPIPE.
    (void)std::signal(SIGPIPE, SIG_IGN);
    if (options.terminal != terminal_kind::none) {
        open_terminal(session, options.typed_before_start);
    }
    const stream_ends input = open_stream(session, options.input, options.input_bytes, true);
    const stream_ends output = open_stream(session, options.output, "", false);
    const stream_ends errors = open_stream(session, options.errors, "", false);
    if (options.input == stream_kind::file) {
        session.input_file = input.test;
    }
    if (options.input == stream_kind::pipe) {
        session.to_input = input.test;
        session.pending_input = options.input_bytes;
        session.late_input = options.late_input;
        session.close_input_when_sent = !options.keep_input_open;
    }
    (options.output == stream_kind::pipe ? session.from_output : session.output_file) = output.test;
    (options.errors == stream_kind::pipe ? session.from_errors : session.errors_file) = errors.test;
    if (options.output == stream_kind::pipe && options.output_pipe_full) {
        session.filler_left = fill_pipe(output.program, options.output_pipe_room);
    }
    const std::array<int, 2> reports = make_pipe();
    const std::array<int, 2> requests = make_pipe();
    session.reports = reports[0];
    session.requests = requests[1];
    set_nonblocking(session.reports);
    // Made here, so that the children need build nothing.
    const std::vector<std::string> environment = changed_environment(options.environment);
    const std::vector<char*> envp = environment_pointers(environment);
    const job_ends ends{session.slave, input.program, output.program, errors.program, reports[1], requests[0]};
    session.shell = fork();
    if (session.shell == 0) {
        // The test's ends stay with the test: a write end of the input
        // pipe held here would keep the program from ever seeing its end.
        for (int* fd : {&session.master, &session.other_master, &session.to_input, &session.from_output,
                        &session.from_errors, &session.reports, &session.requests}) {
            close_fd(*fd);
        }
        run_shell(options, ends, envp.data());
    }
    close(reports[1]);
    close(requests[0]);
    for (const stream_ends& stream : {input, output, errors}) {
        if (stream.close_once_started) {
            close(stream.program);
        }
    }
    if (session.shell < 0) {
        throw std::runtime_error("fork");
    }
    const auto now = clock_type::now();
    session.late_at = now + options.late_by;
    session.drain_at = now + options.drain_after;
    if (!wait_until(session, now + launch_timeout,
                    [&] { return session.program > 0 && (!options.under_wrapper || session.wrapper > 0); })) {
        throw std::runtime_error("the program did not start");
    }
}

void launch_interactive_shell(bst_session& session, const std::vector<std::string>& argv,
                              const std::vector<std::string>& environment)
{
    open_terminal(session, "");
    const std::vector<std::string> changed = changed_environment(environment);
    const std::vector<char*> envp = environment_pointers(changed);
    std::vector<char*> arguments;
    arguments.reserve(argv.size() + 1);
    for (const std::string& argument : argv) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    session.shell = fork();
    if (session.shell == 0) {
        setsid();
        ioctl(session.slave, TIOCSCTTY, 0);
        for (int target = STDIN_FILENO; target <= STDERR_FILENO; ++target) {
            dup2(session.slave, target);
        }
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
            (void)std::signal(signal_number, SIG_DFL);
        }
        execve(arguments[0], arguments.data(), envp.data());
        _exit(127);
    }
    if (session.shell < 0) {
        throw std::runtime_error("fork");
    }
}

pid_t job_group(const bst_session& session)
{
    return session.wrapper > 0 ? session.wrapper : session.program;
}

void type_keys(const bst_session& session, std::string_view keys)
{
    write_fully(session.master, keys.data(), keys.size());
}

void type_keys_apart(const bst_session& session, std::string_view first, std::chrono::milliseconds delay,
                     std::string_view second)
{
    type_keys(session, first);
    // A plain sleep: nothing is pumped meanwhile, so what the program shows in the gap is taken in
    // by the next wait.
    std::this_thread::sleep_for(delay);
    type_keys(session, second);
}

void send_input(bst_session& session, std::string_view bytes)
{
    // Only queues the bytes; the next wait sends them. The pipe must still be open, which takes
    // keep_input_open: otherwise it is closed as soon as the first input is sent, and these bytes
    // stay in the queue.
    session.pending_input.append(bytes);
}

void end_input(bst_session& session)
{
    session.close_input_when_sent = true;
    // Closes at once when nothing is queued; otherwise a later pump does it after the last byte.
    schedule_input(session, clock_type::now());
}

bool wait_for_screen(bst_session& session, std::string_view text, std::chrono::milliseconds timeout)
{
    return wait_for_text(session, session.screen, session.screen_matched, text, timeout);
}

bool wait_for_output(bst_session& session, std::string_view text, std::chrono::milliseconds timeout)
{
    return wait_for_text(session, session.output, session.output_matched, text, timeout);
}

// Hands out each event once, oldest first. One that came in during an earlier wait is returned
// without waiting.
std::optional<process_event> wait_event(bst_session& session, process_role who, std::chrono::milliseconds timeout)
{
    std::deque<process_event>& events = who == process_role::program ? session.program_events : session.wrapper_events;
    if (!wait_until(session, clock_type::now() + timeout, [&] { return !events.empty(); })) {
        return std::nullopt;
    }
    const process_event event = events.front();
    events.pop_front();
    return event;
}

std::optional<process_event> wait_end(bst_session& session, std::chrono::milliseconds timeout)
{
    const auto until = clock_type::now() + timeout;
    if (!wait_until(session, until, [&] { return session.program_end.has_value(); })) {
        // Needs a session that launch has started, so that program is a real pid. The kill is not
        // waited for here.
        kill(session.program, SIGKILL);
        return std::nullopt;
    }
    // The end is returned directly, so events still queued are dropped and a later wait_event does
    // not find them.
    session.program_events.clear();
    // The last bytes may still be on their way through the pipes.
    wait_until(session, until, [&] { return session.from_output < 0 && session.from_errors < 0; });
    return session.program_end;
}

bool wait_key_mode_set(bst_session& session, std::chrono::milliseconds timeout)
{
    return wait_until(
        session, clock_type::now() + timeout, [&] { return (terminal_settings(session).c_lflag & ICANON) == 0; },
        milliseconds{2});
}

// Key mode shows on the terminal as soon as it is set, a moment before bst
// drops what the terminal took in meanwhile: a key typed then is dropped as
// well.  Asleep in its wait, and not stopped there, bst is past that and waits
// for the key.
bool wait_key_mode(bst_session& session, std::chrono::milliseconds timeout)
{
    // ppoll, or pselect in a build that waits in it.
    const std::string in_ppoll = std::to_string(SYS_ppoll) + ' ';
    const std::string in_pselect = std::to_string(SYS_pselect6) + ' ';
    return wait_until(
        session, clock_type::now() + timeout,
        [&] {
            return (terminal_settings(session).c_lflag & ICANON) == 0 && process_state(session.program) != 'T' &&
                   (proc_file(session.program, "syscall").rfind(in_ppoll, 0) == 0 ||
                    proc_file(session.program, "syscall").rfind(in_pselect, 0) == 0);
        },
        milliseconds{2});
}

bool wait_settings_as_at_start(bst_session& session, std::chrono::milliseconds timeout)
{
    return wait_settings(session, session.settings_at_start, timeout);
}

bool wait_settings(bst_session& session, const termios& expected, std::chrono::milliseconds timeout)
{
    return wait_until(
        session, clock_type::now() + timeout,
        [&] { return settings_difference(expected, terminal_settings(session)).empty(); }, milliseconds{2});
}

void pass_time(bst_session& session, std::chrono::milliseconds duration)
{
    // The condition never holds, so this always runs to the deadline and its result means nothing.
    wait_until(session, clock_type::now() + duration, [] { return false; });
}

bool wait_stopped(bst_session& session, pid_t pid, std::chrono::milliseconds timeout)
{
    return wait_until(
        session, clock_type::now() + timeout, [&] { return process_state(pid) == 'T'; }, milliseconds{2});
}

bool give_terminal(bst_session& session, terminal_owner owner)
{
    // Read before the request goes out, so the answer cannot slip by. The count is compared again
    // after the wait, since that may have ended because the reports closed, not because an answer
    // came.
    const int answered = session.terminal_handovers;
    const char request = owner == terminal_owner::job ? 'j' : 's';
    write_fully(session.requests, &request, 1);
    // A shell whose job has ended is gone, and answers nothing.
    return wait_until(session, clock_type::now() + launch_timeout,
                      [&] { return session.terminal_handovers > answered || session.reports < 0; }) &&
           session.terminal_handovers > answered && session.last_handover_error == 0;
}

// Asks through the slave that the test holds, so it still works after the program has ended.
termios terminal_settings(const bst_session& session)
{
    termios settings{};
    tcgetattr(session.slave, &settings);
    return settings;
}

std::string unread_input(bst_session& session)
{
    // In canonical mode an unfinished line is not readable; without it, every
    // byte is, and a read returns at once when there is none.
    const termios kept = terminal_settings(session);
    termios immediate = kept;
    immediate.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    // With VMIN and VTIME both 0, a read returns 0 on an empty terminal instead of waiting, which
    // ends the loop below.
    immediate.c_cc[VMIN] = 0;
    immediate.c_cc[VTIME] = 0;
    // TCSANOW keeps the unread bytes; TCSAFLUSH would throw away the very input that is to be
    // read. The reads do consume it, so a second call finds only what was typed since.
    tcsetattr(session.slave, TCSANOW, &immediate);
    std::string unread;
    std::array<char, 256> chunk{};
    for (ssize_t got = 0; (got = read(session.slave, chunk.data(), chunk.size())) > 0;) {
        unread.append(chunk.data(), static_cast<std::size_t>(got));
    }
    tcsetattr(session.slave, TCSANOW, &kept);
    return unread;
}

std::string read_as_another_reader(bst_session& session)
{
    std::array<char, 64> name{};
    // Opening the terminal anew gives a separate open file, so O_NONBLOCK here does not reach the
    // program's descriptors. O_NOCTTY keeps the terminal from becoming the test's own controlling
    // terminal. If the name or the open fails, the result is "".
    const int reader = ptsname_r(session.master, name.data(), name.size()) == 0
                           ? open(name.data(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)
                           : -1;
    std::string taken;
    std::array<char, 256> chunk{};
    for (ssize_t got = 0; reader >= 0 && (got = read(reader, chunk.data(), chunk.size())) > 0;) {
        taken.append(chunk.data(), static_cast<std::size_t>(got));
    }
    if (reader >= 0) {
        close(reader);
    }
    return taken;
}

void hang_up(bst_session& session)
{
    // Output not yet taken from the master is lost, while the text already in screen stays. With
    // master at -1, later waits leave the terminal out.
    close_fd(session.master);
}

std::string output_of(const bst_session& session)
{
    // For a pipe this is what the waits have taken in so far, without the filler. For a terminal,
    // a closed stream or a device, output_file is -1 and output is empty, so the result is "".
    return session.output_file >= 0 ? file_contents(session.output_file) : session.output;
}

std::string errors_of(const bst_session& session)
{
    return session.errors_file >= 0 ? file_contents(session.errors_file) : session.errors;
}

// Uses read rather than pread, because the position the program left is the point of it. This
// moves the position to the end, so a second call returns "".
std::string rest_of_input(const bst_session& session)
{
    std::string rest;
    std::array<char, 4096> chunk{};
    for (ssize_t got = 0;
         session.input_file >= 0 && (got = read(session.input_file, chunk.data(), chunk.size())) > 0;) {
        rest.append(chunk.data(), static_cast<std::size_t>(got));
    }
    return rest;
}

std::string describe(const std::optional<process_event>& event)
{
    if (!event) {
        return "nothing (still running, or killed)";
    }
    // Indexed by kind_type, so the order must follow that enum: an exit with value 3 becomes
    // "exited with 3".
    const std::array<const char*, 4> kinds{"exited with", "ended by signal", "stopped by signal",
                                           "continued by signal"};
    return std::string(kinds.at(static_cast<std::size_t>(event->kind))) + " " + std::to_string(event->value);
}

run_result run_bst(const std::string& input, launch_options options, std::chrono::milliseconds timeout)
{
    // Replaces any input_bytes the caller has set; options is a copy, so the caller's own stays
    // unchanged.
    options.input_bytes = input;
    const auto start = clock_type::now();
    bst_session session;
    launch(session, options);
    // The timeout counts from before the launch, so the time spent there is taken off: after 200
    // ms of launching, 10000 leaves 9800.
    const auto end = wait_end(session, std::chrono::duration_cast<milliseconds>(start + timeout - clock_type::now()));
    run_result result;
    // Collected before the end is looked at, so a run that timed out still shows what it had
    // written.
    result.output = output_of(session);
    result.errors = errors_of(session);
    result.rest_of_input = rest_of_input(session);
    if (!end) {
        result.timed_out = true;
        return result;
    }
    result.seconds = std::chrono::duration<double>(end->when - start).count();
    if (end->kind == process_event::exited) {
        result.exit_status = end->value;
    } else {
        // wait_end returns only an exit or a signal, so whatever is not an exit is a signal here,
        // and exit_status stays -1.
        result.signal = end->value;
    }
    return result;
}
