// The job-control shell of support/job_shell.h, and the wrapper.
//
// The processes: the test forks the shell, which leads a new session; the
// shell starts the job in a process group of its own; the job is bst, or a
// wrapper that starts bst.  The shell reports the job's state changes, the
// wrapper bst's, both through one pipe.  The shell also answers the test's
// requests to hand the terminal to a group, through a second pipe.
#include "support/job_shell.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <vector>

#include "support/test_helpers.h"

namespace {

void send_report(int fd, report::tag_type tag, int value)
{
    const report r{tag, value};
    write_fully(fd, &r, sizeof r);
}

void set_disposition(int signal_number, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

// A process inherits dispositions and the signal mask; neither the test
// runner's nor the shell's may decide what bst does with a signal.
void default_signals()
{
    for (const int signal_number :
         {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD, SIGCONT}) {
        set_disposition(signal_number, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Copies those of the program's files that sit on a standard descriptor
// above them: when the test runs with one of them closed, a file may sit
// in another's place, and placing one would close the other.  Returns the
// copies made.
std::vector<int> lift_files(job_ends& ends)
{
    std::vector<int> copies;
    for (int* fd : {&ends.input, &ends.output, &ends.errors}) {
        if (*fd >= 0 && *fd <= STDERR_FILENO) {
            *fd = fcntl(*fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
            copies.push_back(*fd);
        }
    }
    return copies;
}

// Starts bst with its files in place.  posix_spawn rather than fork: the
// child's set-up is declared here and done by the C library, and the
// test's memory is not copied once more.  O_NONBLOCK belongs to the open
// file, so it is set here as well as in the child.
pid_t spawn_program(const launch_options& options, job_ends ends, char* const* envp, bool in_own_group)
{
    const std::vector<int> copies = lift_files(ends);
    if (options.input_nonblocking) {
        set_nonblocking(ends.input);
    }
    if (options.output_nonblocking) {
        set_nonblocking(ends.output);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::array<int, 3> sources{ends.input, ends.output, ends.errors};
    for (int target = STDIN_FILENO; target <= STDERR_FILENO; ++target) {
        const int source = sources.at(static_cast<std::size_t>(target));
        if (source >= 0) {
            posix_spawn_file_actions_adddup2(&actions, source, target);
        } else {
            posix_spawn_file_actions_addclose(&actions, target);
        }
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (in_own_group) {
        // Its own process group, in the foreground unless started in the
        // background, as a shell runs a job.
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&attributes, 0);
        if (options.terminal == terminal_kind::controlling && !options.in_background) {
            posix_spawn_file_actions_addtcsetpgrp_np(&actions, ends.terminal);
        }
    }
    posix_spawnattr_setflags(&attributes, flags);
    // Neither the test runner's dispositions and mask nor the shell's may
    // decide what bst does with a signal; only the ones the test names stay
    // ignored, as an ignored signal does across exec.
    sigset_t all;
    sigfillset(&all);
    for (const int signal_number : options.ignored_signals) {
        set_disposition(signal_number, SIG_IGN);
        sigdelset(&all, signal_number);
    }
    posix_spawnattr_setsigdefault(&attributes, &all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    char* argv[] = {const_cast<char*>(BST_PATH), nullptr};
    pid_t program = -1;
    if (posix_spawn(&program, BST_PATH, &actions, &attributes, argv, envp) != 0) {
        program = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    for (const int copy : copies) {
        close(copy);
    }
    return program;
}

// Stands between the shell and bst as `sh -c 'bst; echo'` does: bst is its
// child, in its process group.  It waits for bst, reports what becomes of
// it, and ends as bst ended.
[[noreturn]] void run_wrapper(const launch_options& options, job_ends ends, char* const* envp)
{
    // bst may stop the whole group (a SIGTTOU from the background) before
    // the wrapper has said who bst is: the stop waits until it has.
    sigset_t stops;
    sigemptyset(&stops);
    for (const int signal_number : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        sigaddset(&stops, signal_number);
    }
    sigprocmask(SIG_BLOCK, &stops, nullptr);
    const pid_t program = spawn_program(options, ends, envp, false);
    if (program < 0) {
        _exit(126);
    }
    send_report(ends.reports, report::program_started, program);
    sigprocmask(SIG_UNBLOCK, &stops, nullptr);
    for (;;) {
        int status = 0;
        if (waitpid(program, &status, WUNTRACED | WCONTINUED) != program) {
            if (errno == EINTR) {
                continue;
            }
            _exit(126);
        }
        send_report(ends.reports, report::program_status, status);
        if (WIFEXITED(status)) {
            _exit(WEXITSTATUS(status));
        }
        if (WIFSIGNALED(status)) {
            kill(getpid(), WTERMSIG(status));
            _exit(126);
        }
    }
}

// The wrapper as a job: a process group of its own, in the foreground
// unless started in the background, as a shell runs one.
[[noreturn]] void run_wrapper_job(const launch_options& options, job_ends ends, char* const* envp)
{
    default_signals();
    close(ends.requests);
    setpgid(0, 0);
    if (options.terminal == terminal_kind::controlling && !options.in_background) {
        set_disposition(SIGTTOU, SIG_IGN);
        tcsetpgrp(ends.terminal, getpid());
        set_disposition(SIGTTOU, SIG_DFL);
    }
    run_wrapper(options, ends, envp);
}

// Starts the job: bst itself, or the wrapper that starts it.
pid_t start_job(const launch_options& options, const job_ends& ends, char* const* envp)
{
    if (!options.under_wrapper) {
        return spawn_program(options, ends, envp, true);
    }
    const pid_t wrapper = fork();
    if (wrapper == 0) {
        run_wrapper_job(options, ends, envp);
    }
    return wrapper;
}

// Reports every change of the job's state that is waiting; true once the
// job has ended.
bool report_job(const launch_options& options, int reports, pid_t job)
{
    int status = 0;
    while (waitpid(job, &status, WNOHANG | WUNTRACED | WCONTINUED) == job) {
        send_report(reports, options.under_wrapper ? report::wrapper_status : report::program_status, status);
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            return true;
        }
    }
    return false;
}

// Answers one request: 'j' gives the terminal to the job's group, 's' takes
// it back for the shell's.  False once the test has closed its end.
bool hand_terminal(const job_ends& ends, pid_t job)
{
    char request = 0;
    if (read(ends.requests, &request, 1) != 1) {
        return false;
    }
    const pid_t group = request == 'j' ? job : getpgrp();
    send_report(ends.reports, report::terminal_handed, tcsetpgrp(ends.terminal, group) == 0 ? 0 : errno);
    return true;
}

}  // namespace

// The shell: leads a session (on the terminal, if it is to be the
// controlling one), runs the job, reports, and answers requests.
[[noreturn]] void run_shell(const launch_options& options, job_ends ends, char* const* envp)
{
    default_signals();
    setsid();
    if (options.terminal == terminal_kind::controlling) {
        ioctl(ends.terminal, TIOCSCTTY, 0);
    }
    // Heard through a signalfd, so that one poll waits for them and for the
    // test's requests.  bst starts with no signal blocked, and so does the
    // wrapper.
    sigset_t heard;
    sigemptyset(&heard);
    sigaddset(&heard, SIGCHLD);
    sigaddset(&heard, SIGHUP);
    sigprocmask(SIG_BLOCK, &heard, nullptr);
    const int signals = signalfd(-1, &heard, SFD_CLOEXEC);
    // SIGQUIT would leave core files in the test's directory.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    const pid_t job = start_job(options, ends, envp);
    if (signals < 0 || job < 0) {
        _exit(126);
    }
    // Also here, so that neither order of the two can leave the job in the
    // wrong group.  A shell hands the terminal on from the background too.
    setpgid(job, job);
    set_disposition(SIGTTOU, SIG_IGN);
    if (options.terminal == terminal_kind::controlling && !options.in_background) {
        tcsetpgrp(ends.terminal, job);
    }
    for (const int fd : {ends.input, ends.output, ends.errors}) {
        if (fd >= 0 && fd != ends.terminal) {
            close(fd);
        }
    }
    send_report(ends.reports, options.under_wrapper ? report::wrapper_started : report::program_started, job);
    std::array<pollfd, 2> fds{{{signals, POLLIN, 0}, {ends.requests, POLLIN, 0}}};
    for (;;) {
        if (poll(fds.data(), fds.size(), -1) < 0) {
            continue;  // EINTR: nothing is caught here, but be safe
        }
        if (fds[0].revents != 0) {
            signalfd_siginfo signal_heard{};
            if (read(signals, &signal_heard, sizeof signal_heard) == sizeof signal_heard &&
                signal_heard.ssi_signo == SIGHUP) {
                // A login shell passes a hang-up on to its job.
                kill(-job, SIGHUP);
            }
            if (report_job(options, ends.reports, job)) {
                _exit(0);
            }
        }
        if (fds[1].revents != 0 && !hand_terminal(ends, job)) {
            fds[1].fd = -1;
        }
    }
}
