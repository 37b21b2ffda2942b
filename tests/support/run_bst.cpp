// Runs bst with no terminal and collects its output; see the header.
#include "support/run_bst.h"

#include "support/test_helpers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

// Starts the program in a session of its own.  posix_spawn rather than fork:
// the child's set-up is declared here and done by the C library, with none of
// this process's code running between fork and exec.
pid_t start_child(const run_options& options, int in_file, int in_pipe, int out_pipe, int err_pipe)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, err_pipe, STDERR_FILENO);
    switch (options.input) {
        case input_kind::file:
            posix_spawn_file_actions_adddup2(&actions, in_file, STDIN_FILENO);
            break;
        case input_kind::pipe:
            posix_spawn_file_actions_adddup2(&actions, in_pipe, STDIN_FILENO);
            break;
        case input_kind::directory:
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/", O_RDONLY | O_DIRECTORY, 0);
            break;
        case input_kind::closed:
            posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
            break;
    }
    switch (options.output) {
        case output_kind::pipe:
            posix_spawn_file_actions_adddup2(&actions, out_pipe, STDOUT_FILENO);
            break;
        case output_kind::full_device:
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
            break;
        case output_kind::closed:
            posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
            break;
    }

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t default_signals;
    sigemptyset(&default_signals);
    sigaddset(&default_signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &default_signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF);

    const std::vector<std::string> environment = changed_environment(options.environment);
    const std::vector<char*> envp = environment_pointers(environment);
    char* argv[] = {const_cast<char*>(BST_PATH), nullptr};
    pid_t child = -1;
    const int failed = posix_spawn(&child, BST_PATH, &actions, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) {
        throw std::runtime_error("cannot start the program");
    }
    return child;
}

// Appends what fd has to `to`; closes it and sets it to -1 at its end.
void drain(int& fd, std::string& to)
{
    std::array<char, 4096> chunk{};
    const ssize_t got = read(fd, chunk.data(), chunk.size());
    if (got > 0) {
        to.append(chunk.data(), static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
        close(fd);
        fd = -1;
    }
}

// The test's ends of the program's files while it runs; -1 once closed.
struct child_files {
    int to_child;           // its standard input, when a pipe
    int from_child;         // its standard output, when a pipe
    int errors_from_child;  // its standard error
    int exited;             // a pidfd: readable once it has exited
};

// Writes as much of the input as the pipe takes; closes it once all is sent.
void feed(int& to_child, const std::string& input, std::size_t& sent)
{
    const ssize_t put = write(to_child, input.data() + sent, input.size() - sent);
    if (put > 0) {
        sent += static_cast<std::size_t>(put);
    }
    if (put < 0 || sent == input.size()) {
        close(to_child);
        to_child = -1;
    }
}

// Serves the program until it has exited and closed its pipes, or the
// deadline passes; true if it exited, with its status.
bool serve(child_files& files, pid_t child, const std::string& input, clock_type::time_point deadline,
           run_result& result, int& status)
{
    std::size_t sent = 0;
    bool reaped = false;
    while (files.exited >= 0 || files.from_child >= 0 || files.errors_from_child >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
        if (left.count() <= 0) {
            break;
        }
        std::array<pollfd, 4> fds{{{files.from_child, POLLIN, 0},
                                   {files.errors_from_child, POLLIN, 0},
                                   {files.to_child, POLLOUT, 0},
                                   {files.exited, POLLIN, 0}}};
        if (poll(fds.data(), fds.size(), static_cast<int>(left.count())) < 0 && errno != EINTR) {
            break;
        }
        if (fds[0].revents != 0) {
            drain(files.from_child, result.output);
        }
        if (fds[1].revents != 0) {
            drain(files.errors_from_child, result.errors);
        }
        if (fds[2].revents != 0) {
            feed(files.to_child, input, sent);
        }
        if (fds[3].revents != 0) {
            reaped = waitpid(child, &status, 0) == child;
            close(files.exited);
            files.exited = -1;
        }
    }
    return reaped;
}

}  // namespace

run_result run_bst(const std::string& input, const run_options& options)
{
    // A program that stops reading must not kill the test with SIGPIPE.
    (void)signal(SIGPIPE, SIG_IGN);
    std::array<int, 2> out_pipe{-1, -1};
    std::array<int, 2> err_pipe{-1, -1};
    std::array<int, 2> in_pipe{-1, -1};
    if (pipe2(out_pipe.data(), O_CLOEXEC) != 0 || pipe2(err_pipe.data(), O_CLOEXEC) != 0 ||
        pipe2(in_pipe.data(), O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    const int in_file = options.input == input_kind::file ? memory_file(input) : -1;
    const auto start = clock_type::now();
    const auto deadline = start + std::chrono::duration_cast<clock_type::duration>(
                                      std::chrono::duration<double>(options.timeout_seconds));
    const pid_t child = start_child(options, in_file, in_pipe[0], out_pipe[1], err_pipe[1]);
    child_files files{in_pipe[1], out_pipe[0], err_pipe[0], static_cast<int>(syscall(SYS_pidfd_open, child, 0))};
    if (files.exited < 0) {
        throw std::runtime_error("pidfd_open");
    }
    for (const int fd : {out_pipe[1], err_pipe[1], in_pipe[0], in_file}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    if (options.input != input_kind::pipe) {
        close(files.to_child);
        files.to_child = -1;
    }

    run_result result;
    int status = 0;
    if (!serve(files, child, input, deadline, result, status)) {
        result.timed_out = true;
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    result.seconds = std::chrono::duration<double>(clock_type::now() - start).count();
    for (const int fd : {files.to_child, files.from_child, files.errors_from_child, files.exited}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    if (WIFEXITED(status)) {
        result.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}
