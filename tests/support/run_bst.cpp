#include "support/run_bst.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace {

using clock_type = std::chrono::steady_clock;

void apply_environment(const std::vector<std::string>& changes)
{
    for (const std::string& change : changes) {
        const auto equals = change.find('=');
        if (equals == std::string::npos) {
            unsetenv(change.c_str());
        } else {
            setenv(change.substr(0, equals).c_str(), change.substr(equals + 1).c_str(), 1);
        }
    }
}

int input_file(const std::string& input)
{
    const int fd = memfd_create("bst-input", 0);
    if (fd < 0 || write(fd, input.data(), input.size()) != static_cast<ssize_t>(input.size()) ||
        lseek(fd, 0, SEEK_SET) != 0) {
        throw std::runtime_error("cannot make the input file");
    }
    return fd;
}

}  // namespace

run_result run_bst(const std::string& input, const run_options& options)
{
    // A program that stops reading must not kill the test with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    int out_pipe[2] = {-1, -1};
    int in_pipe[2] = {-1, -1};
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(in_pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    const int in_file = options.input == input_kind::file ? input_file(input) : -1;
    const auto start = clock_type::now();
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        switch (options.input) {
            case input_kind::file:
                dup2(in_file, STDIN_FILENO);
                break;
            case input_kind::pipe:
                dup2(in_pipe[0], STDIN_FILENO);
                break;
            case input_kind::closed:
                close(STDIN_FILENO);
                break;
        }
        switch (options.output) {
            case output_kind::pipe:
                dup2(out_pipe[1], STDOUT_FILENO);
                break;
            case output_kind::closed:
                close(STDOUT_FILENO);
                break;
            case output_kind::full_device: {
                const int full = open("/dev/full", O_WRONLY);
                dup2(full, STDOUT_FILENO);
                break;
            }
        }
        signal(SIGPIPE, SIG_DFL);
        apply_environment(options.environment);
        execl(BST_PATH, BST_PATH, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out_pipe[1]);
    close(in_pipe[0]);
    if (in_file >= 0) {
        close(in_file);
    }
    int to_child = in_pipe[1];
    if (options.input != input_kind::pipe) {
        close(to_child);
        to_child = -1;
    }

    run_result result;
    std::size_t sent = 0;
    const auto deadline = start + std::chrono::duration<double>(options.timeout_seconds);
    int from_child = out_pipe[0];
    while (from_child >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
        if (left.count() <= 0) {
            result.timed_out = true;
            break;
        }
        pollfd fds[2] = {{from_child, POLLIN, 0}, {to_child, POLLOUT, 0}};
        if (poll(fds, to_child >= 0 ? 2 : 1, static_cast<int>(left.count())) < 0 && errno != EINTR) {
            break;
        }
        if (fds[0].revents != 0) {
            char chunk[4096];
            const ssize_t got = read(from_child, chunk, sizeof chunk);
            if (got <= 0) {
                close(from_child);
                from_child = -1;
            } else {
                result.output.append(chunk, static_cast<std::size_t>(got));
            }
        }
        if (to_child >= 0 && fds[1].revents != 0) {
            const ssize_t put = write(to_child, input.data() + sent, input.size() - sent);
            if (put > 0) {
                sent += static_cast<std::size_t>(put);
            }
            if (put < 0 || sent == input.size()) {
                close(to_child);
                to_child = -1;
            }
        }
    }
    if (to_child >= 0) {
        close(to_child);
    }
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            break;
        }
        if (clock_type::now() >= deadline) {
            result.timed_out = true;
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        usleep(1000);
    }
    if (from_child >= 0) {
        close(from_child);
    }
    result.seconds = std::chrono::duration<double>(clock_type::now() - start).count();
    if (WIFEXITED(status)) {
        result.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}
