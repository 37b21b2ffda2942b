// Runs bst on a pseudo-terminal under a shell-like parent; see the header.
#include "support/pty_session.h"

#include "support/test_helpers.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

using clock_type = std::chrono::steady_clock;

// The shell-like parent forwards a hang-up to its job, as a login shell does.
volatile pid_t shell_job = 0;

// The check keeps kill away from 0 and -1, which would mean the caller's whole process group and
// every process it may signal. run_shell sets shell_job before it installs this handler.
void forward_hang_up(int /*signal_number*/)
{
    if (shell_job > 0) {
        kill(shell_job, SIGHUP);
    }
}

void set_handler(int signal_number, void (*handler)(int))
{
    // The empty braces leave sa_flags at 0, so without SA_RESTART a caught SIGHUP makes waitpid in
    // run_shell fail with EINTR; its loop expects that and waits again.
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

// A program inherits dispositions and the signal mask; the test runner's
// must not decide what bst does with a signal.
void default_signals()
{
    // SIGCHLD matters to the shell itself: were it inherited as ignored, the kernel would discard
    // the job's end status and waitpid could not report it.
    for (const int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD}) {
        set_handler(signal_number, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The child's ends of the program's standard files; -1 for one left closed.
struct program_files {
    int terminal;
    int input;
    int output;
    int errors;
};

// Puts each file in its place.  Moved above the standard descriptors first:
// when the test runs with one of them closed, a file may sit in another's
// place, and a dup2 onto itself would leave close-on-exec set.
void place_files(program_files files)
{
    for (int* fd : {&files.input, &files.output, &files.errors}) {
        if (*fd >= 0) {
            *fd = fcntl(*fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        }
    }
    const int targets[] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
    const int sources[] = {files.input, files.output, files.errors};
    for (std::size_t i = 0; i < 3; ++i) {
        // dup2 clears close-on-exec on the copy, so the standard descriptors survive execve while
        // the raised ones do not. A source of -1 closes the target, because otherwise the program
        // would inherit whatever the test runner had there.
        if (sources[i] >= 0) {
            dup2(sources[i], targets[i]);
        } else {
            close(targets[i]);
        }
    }
}

[[noreturn]] void run_program(const pty_options& options, program_files files, char* const* envp)
{
    if (options.controlling_terminal) {
        // Its own process group, in the foreground, as a shell runs a job.
        setpgid(0, 0);
        // By now the job is outside the foreground group, and tcsetpgrp from there raises SIGTTOU,
        // which stops the caller by default. The default is restored afterwards because an ignored
        // signal stays ignored across execve.
        set_handler(SIGTTOU, SIG_IGN);
        tcsetpgrp(files.terminal, getpid());
        set_handler(SIGTTOU, SIG_DFL);
    }
    // This follows the last use of files.terminal, which is not moved up: if it sits at 0, 1 or 2,
    // placing the files may replace it.
    place_files(files);
    // SIGQUIT would leave core files in the test's directory.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    char* argv[] = {const_cast<char*>(BST_PATH), nullptr};
    // execve returns only when it fails. The test then sees an ordinary exit with status 127, and
    // _exit skips the exit handlers and stdio buffers copied from the test process.
    execve(BST_PATH, argv, envp);
    _exit(127);
}

// The shell: leads a session on the terminal, runs the program, and reports
// its pid and then every change of its state through report.
[[noreturn]] void run_shell(const pty_options& options, program_files files, char* const* envp, int report)
{
    const int terminal = files.terminal;
    default_signals();
    // TIOCSCTTY needs a session leader that has no controlling terminal yet, so setsid must come
    // first. Without the ioctl the session simply stays without a terminal.
    setsid();
    if (options.controlling_terminal) {
        ioctl(terminal, TIOCSCTTY, 0);
    }
    const pid_t job = fork();
    if (job == 0) {
        run_program(options, files, envp);
    }
    if (options.controlling_terminal) {
        // Also here, so that neither order of the two can leave the job in
        // the background.
        setpgid(job, job);
        // Set after the fork, so the job does not inherit it. If the job has already taken the
        // foreground, the shell is in the background here and its own tcsetpgrp would stop it.
        set_handler(SIGTTOU, SIG_IGN);
        tcsetpgrp(terminal, job);
    }
    shell_job = job;
    set_handler(SIGHUP, forward_hang_up);
    // The pipe carries plain ints: the pid first, which pty_start reads, then one wait status per
    // change, which wait_once reads. Both ends must keep this order and size.
    const int pid_report = job;
    write_fully(report, &pid_report, sizeof pid_report);
    for (;;) {
        int status = 0;
        // Without WUNTRACED and WCONTINUED only the end of the job would be reported, and a stop
        // or a continue would go unseen.
        if (waitpid(job, &status, WUNTRACED | WCONTINUED) != job) {
            if (errno == EINTR) {
                continue;
            }
            _exit(1);
        }
        write_fully(report, &status, sizeof status);
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            _exit(0);
        }
    }
}

// The master is non-blocking, so the loop ends with a failed read once nothing is waiting. After
// pty_hang_up the master is -1 and nothing is read.
void drain_screen(pty_session& session)
{
    char chunk[4096];
    for (;;) {
        const ssize_t got = session.master >= 0 ? read(session.master, chunk, sizeof chunk) : -1;
        if (got <= 0) {
            return;
        }
        session.screen.append(chunk, static_cast<std::size_t>(got));
    }
}

// The time is when the test takes the status in, not when the change happened. An exit with status
// 3 gives {exited, 3}, a death by SIGINT {signalled, 2}. What is left after the three tests is a
// continue, the only other change run_shell asks waitpid for.
pty_event event_from_status(int status)
{
    const auto now = clock_type::now();
    if (WIFEXITED(status)) {
        return {pty_event::exited, WEXITSTATUS(status), now};
    }
    if (WIFSIGNALED(status)) {
        return {pty_event::signalled, WTERMSIG(status), now};
    }
    if (WIFSTOPPED(status)) {
        return {pty_event::stopped, WSTOPSIG(status), now};
    }
    return {pty_event::continued, SIGCONT, now};
}

// Waits for output or an event, until the deadline at most; takes in the
// output, and returns the event if one came.
std::optional<pty_event> wait_once(pty_session& session, clock_type::time_point until)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - clock_type::now()).count();
    pollfd fds[2] = {{session.master, POLLIN, 0}, {session.events, POLLIN, 0}};
    // A negative timeout would make poll wait without limit, so a passed deadline becomes 0, a
    // mere look. poll skips an entry whose descriptor is negative, which is how a hung-up master
    // drops out.
    if (poll(fds, 2, left > 0 ? static_cast<int>(left) : 0) <= 0) {
        return std::nullopt;
    }
    // The screen comes first, so that output already waiting is in it when the caller learns of
    // the event.
    drain_screen(session);
    // Any flag counts, not just POLLIN: when the shell has gone the pipe may show only POLLHUP,
    // and the short read below then marks it closed.
    if (fds[1].revents == 0) {
        return std::nullopt;
    }
    int status = 0;
    if (read(session.events, &status, sizeof status) != sizeof status) {
        close(session.events);  // the shell is gone
        session.events = -1;
        return std::nullopt;
    }
    const pty_event event = event_from_status(status);
    session.ended = event.kind == pty_event::exited || event.kind == pty_event::signalled;
    return event;
}

}  // namespace

pty_session::~pty_session()
{
    // The shell has already reaped a program that ended, so its pid may belong to another process.
    // A pid still at -1 must not reach kill either, where it means every process the test may
    // signal.
    if (program > 0 && !ended) {
        kill(program, SIGKILL);
    }
    if (shell > 0) {
        kill(shell, SIGKILL);
        waitpid(shell, nullptr, 0);
    }
    for (const int fd : {master, slave, events, output_file, errors_file}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

// Descriptors and the shell's pid go into the session as soon as they exist, so its destructor can
// clean them up if a later step throws. The shell reports the pid right after its fork, so a
// program that cannot be executed still counts as started here and shows up later as an exit with
// 127.
void pty_start(pty_session& session, const pty_options& options)
{
    if (openpty(&session.master, &session.slave, nullptr, nullptr, nullptr) != 0) {
        throw std::runtime_error("cannot open a pseudo-terminal");
    }
    fcntl(session.master, F_SETFD, FD_CLOEXEC);
    fcntl(session.slave, F_SETFD, FD_CLOEXEC);
    fcntl(session.master, F_SETFL, O_NONBLOCK);
    tcgetattr(session.slave, &session.settings_at_start);
    pty_type(session, options.typed_before_start);

    int report[2] = {-1, -1};
    if (pipe2(report, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    // Everything starts out on the terminal and the switches replace only what the options
    // redirect. files.terminal stays the slave, since the shell needs it for job control.
    program_files files{session.slave, session.slave, session.slave, session.slave};
    switch (options.input) {
        case pty_input::terminal:
            break;
        case pty_input::file:
            files.input = memory_file(options.input_file);
            break;
        case pty_input::closed:
            files.input = -1;
            break;
        case pty_input::directory:
            files.input = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            break;
    }
    switch (options.output) {
        case pty_output::terminal:
            break;
        case pty_output::file:
            session.output_file = memory_file("");
            files.output = session.output_file;
            break;
        case pty_output::closed:
            files.output = -1;
            break;
        case pty_output::full_device:
            files.output = open("/dev/full", O_WRONLY | O_CLOEXEC);
            break;
    }
    if (options.errors_to_file) {
        session.errors_file = memory_file("");
        files.errors = session.errors_file;
    }
    // A plain test for a negative descriptor would not do, since -1 is also how a deliberately
    // closed file is passed on.
    if ((options.input == pty_input::directory && files.input < 0) ||
        (options.output == pty_output::full_device && files.output < 0)) {
        throw std::runtime_error("cannot open the program's standard files");
    }
    // Made before the fork: the children only place files and exec.
    const std::vector<std::string> environment = changed_environment(options.environment);
    const std::vector<char*> envp = environment_pointers(environment);
    session.shell = fork();
    if (session.shell == 0) {
        // A copy of the master left open in the shell would keep the terminal alive after
        // pty_hang_up closes the test's own.
        close(session.master);
        close(report[0]);
        run_shell(options, files, envp.data(), report[1]);
    }
    // With this end still open in the test, reading the events would never meet the end of the
    // pipe after the shell has gone.
    close(report[1]);
    // Only descriptors the session does not own are closed here. The slave, output_file and
    // errors_file stay open for later calls and for the destructor.
    const bool input_opened_here = options.input == pty_input::file || options.input == pty_input::directory;
    if (input_opened_here && files.input >= 0) {
        close(files.input);
    }
    if (options.output == pty_output::full_device && files.output >= 0) {
        close(files.output);
    }
    session.events = report[0];
    pollfd started{session.events, POLLIN, 0};
    int pid = -1;
    if (poll(&started, 1, static_cast<int>(pty_timeout.count())) != 1 ||
        read(session.events, &pid, sizeof pid) != sizeof pid) {
        throw std::runtime_error("the program did not start");
    }
    session.program = pid;
}

void pty_type(const pty_session& session, std::string_view keys)
{
    write_fully(session.master, keys.data(), keys.size());
}

void pty_type_apart(const pty_session& session, std::string_view first, std::chrono::milliseconds delay,
                    std::string_view second)
{
    pty_type(session, first);
    std::this_thread::sleep_for(delay);
    pty_type(session, second);
}

// The search runs over all the unmatched text, so a text that arrives in pieces is still found.
// With "abK:xK:" on the screen, a first wait for "K:" finds it at 2 and sets matched to 4; a
// second finds it at 5 and sets 7. Events are left in their pipe for pty_wait_event.
bool pty_wait_for(pty_session& session, std::string_view text, std::chrono::milliseconds timeout)
{
    const auto until = clock_type::now() + timeout;
    for (;;) {
        drain_screen(session);
        const auto found = session.screen.find(text, session.matched);
        if (found != std::string::npos) {
            session.matched = found + text.size();
            return true;
        }
        if (clock_type::now() >= until) {
            return false;
        }
        pollfd output{session.master, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - clock_type::now()).count();
        // The cast drops fractions of a millisecond; with 0.4 ms left poll would get 0 and the
        // loop would spin, so it gets 1.
        poll(&output, 1, static_cast<int>(left) + 1);
    }
}

std::optional<pty_event> pty_wait_event(pty_session& session, std::chrono::milliseconds timeout)
{
    const auto until = clock_type::now() + timeout;
    // wait_once also returns nothing when only output came, hence the loop. A timeout of zero
    // returns without looking, and so does a session whose shell has gone.
    while (session.events >= 0 && clock_type::now() < until) {
        if (auto event = wait_once(session, until)) {
            return event;
        }
    }
    return std::nullopt;
}

// One deadline covers the whole wait: stops and continues are passed over without granting more
// time. If the end was already taken in by an earlier wait, this returns nothing and kills
// nothing. It needs a session that pty_start has finished with, because program is the pid it
// kills.
std::optional<pty_event> pty_wait_end(pty_session& session, std::chrono::milliseconds timeout)
{
    const auto until = clock_type::now() + timeout;
    while (!session.ended) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - clock_type::now());
        const auto event = pty_wait_event(session, std::max(left, std::chrono::milliseconds::zero()));
        if (!event) {
            kill(session.program, SIGKILL);
            return std::nullopt;
        }
        if (event->kind == pty_event::exited || event->kind == pty_event::signalled) {
            return event;
        }
    }
    return std::nullopt;
}

bool pty_wait_key_mode(pty_session& session, std::chrono::milliseconds timeout)
{
    const auto until = clock_type::now() + timeout;
    for (;;) {
        if ((pty_settings(session).c_lflag & ICANON) == 0) {
            return true;
        }
        if (clock_type::now() >= until) {
            return false;
        }
        // Nothing announces the change: look again in a moment.
        pollfd output{session.master, POLLIN, 0};
        poll(&output, 1, 2);
        // Output left unread would make the next poll return at once, and a full terminal buffer
        // could block the program before it changes the mode.
        drain_screen(session);
    }
}

termios pty_settings(const pty_session& session)
{
    // Read through the test's own slave descriptor, so it still works after the program has ended.
    termios settings{};
    tcgetattr(session.slave, &settings);
    return settings;
}

std::string pty_unread_input(pty_session& session)
{
    // In canonical mode an unfinished line is not readable; without it, every
    // byte is, and a read returns at once when there is none.
    const termios kept = pty_settings(session);
    termios immediate = kept;
    immediate.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    immediate.c_cc[VMIN] = 0;
    immediate.c_cc[VTIME] = 0;
    // TCSANOW keeps the pending input, which TCSAFLUSH would discard. The reads below consume the
    // bytes, so a second call returns only what was typed since.
    tcsetattr(session.slave, TCSANOW, &immediate);
    std::string unread;
    char chunk[256];
    for (ssize_t got; (got = read(session.slave, chunk, sizeof chunk)) > 0;) {
        unread.append(chunk, static_cast<std::size_t>(got));
    }
    tcsetattr(session.slave, TCSANOW, &kept);
    return unread;
}

namespace {

// The program shares this descriptor's file position through the fork. pread leaves that position
// alone, so looking at the file midway does not move where the program writes next. A descriptor
// of -1 gives an empty string.
std::string file_contents(int fd)
{
    std::string contents;
    char chunk[4096];
    for (ssize_t got; fd >= 0 && (got = pread(fd, chunk, sizeof chunk, static_cast<off_t>(contents.size()))) > 0;) {
        contents.append(chunk, static_cast<std::size_t>(got));
    }
    return contents;
}

}  // namespace

std::string pty_output_file(const pty_session& session)
{
    return file_contents(session.output_file);
}

std::string pty_errors(const pty_session& session)
{
    return file_contents(session.errors_file);
}

// The kernel sends SIGHUP to the leader of the terminal's session, the shell, which forwards it to
// the job. Setting master to -1 makes later waits skip it and keeps the destructor from closing a
// number that may have been reused.
void pty_hang_up(pty_session& session)
{
    close(session.master);
    session.master = -1;
}

std::string settings_difference(const termios& before, const termios& after)
{
    std::ostringstream difference;
    difference << std::oct << std::showbase;
    // Taking unsigned long makes the c_cc entries print as numbers, not characters. Values are
    // octal with a leading 0 while the index is decimal: c_cc[6] going from 1 to 0 gives "c_cc[6]
    // 01 -> 0; ".
    const auto compare = [&](const std::string& field, unsigned long was, unsigned long is) {
        if (was != is) {
            difference << field << " " << was << " -> " << is << "; ";
        }
    };
    compare("c_iflag", before.c_iflag, after.c_iflag);
    compare("c_oflag", before.c_oflag, after.c_oflag);
    compare("c_cflag", before.c_cflag, after.c_cflag);
    compare("c_lflag", before.c_lflag, after.c_lflag);
    for (std::size_t i = 0; i < NCCS; ++i) {
        compare("c_cc[" + std::to_string(i) + "]", before.c_cc[i], after.c_cc[i]);
    }
    return difference.str();
}
