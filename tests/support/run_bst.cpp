#include "support/run_bst.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

// This process's environment with the changes made.
std::vector<std::string> changed_environment(const std::vector<std::string>& changes)
{
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        environment.emplace_back(*variable);
    }
    for (const std::string& change : changes) {
        const std::string name = change.substr(0, change.find('='));
        std::erase_if(environment,
                      [&](const std::string& v) { return v.compare(0, name.size() + 1, name + "=") == 0; });
        if (change.size() > name.size()) {
            environment.push_back(change);
        }
    }
    return environment;
}

int input_file(const std::string& input)
{
    const int fd = memfd_create("bst-input", MFD_CLOEXEC);
    if (fd < 0 || write(fd, input.data(), input.size()) != static_cast<ssize_t>(input.size()) ||
        lseek(fd, 0, SEEK_SET) != 0) {
        throw std::runtime_error("cannot make the input file");
    }
    return fd;
}

// A pseudo-terminal whose output side passes bytes unchanged (no LF to CR LF),
// so the test sees exactly what the program wrote.
int open_terminal(std::string& slave_name)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    std::array<char, 128> name{};
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, name.data(), name.size()) != 0) {
        throw std::runtime_error("cannot open a pseudo-terminal");
    }
    slave_name = name.data();
    // On Linux the master's termios calls reach the slave's settings.
    termios settings{};
    if (tcgetattr(master, &settings) != 0) {
        throw std::runtime_error("tcgetattr on the pseudo-terminal");
    }
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(master, TCSANOW, &settings);
    return master;
}

bool in_key_mode(int master)
{
    termios settings{};
    return tcgetattr(master, &settings) == 0 && (settings.c_lflag & ICANON) == 0;
}

// Starts the program in a session of its own.  posix_spawn rather than fork:
// the child's set-up is declared here and done by the C library, with none of
// this process's code running between fork and exec.
pid_t start_child(const run_options& options, const std::string& slave_name, int in_file, int in_pipe, int out_pipe,
                  int err_pipe)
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
        case input_kind::terminal:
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
        case output_kind::terminal:
            break;
    }
    if (!slave_name.empty()) {
        // Opened by the new session's leader, which has no terminal yet: it
        // becomes the controlling terminal.
        constexpr int terminal = 9;
        posix_spawn_file_actions_addopen(&actions, terminal, slave_name.c_str(), O_RDWR, 0);
        if (options.input == input_kind::terminal) {
            posix_spawn_file_actions_adddup2(&actions, terminal, STDIN_FILENO);
        }
        if (options.output == output_kind::terminal) {
            posix_spawn_file_actions_adddup2(&actions, terminal, STDOUT_FILENO);
        }
        posix_spawn_file_actions_addclose(&actions, terminal);
    }
    if (options.input == input_kind::closed) {
        posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
    }
    if (options.output == output_kind::closed) {
        posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
    }

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t default_signals;
    sigemptyset(&default_signals);
    sigaddset(&default_signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &default_signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF);

    const std::vector<std::string> environment = changed_environment(options.environment);
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (const std::string& variable : environment) {
        envp.push_back(const_cast<char*>(variable.c_str()));
    }
    envp.push_back(nullptr);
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
        // The end of a pipe, or nothing more on the (then non-blocking)
        // terminal once the program is gone.
        close(fd);
        fd = -1;
    }
}

// The test's ends of the program's files while it runs; -1 once closed.
struct child_files {
    int to_child;           // its standard input, when a pipe
    int from_child;         // its standard output, when a pipe
    int errors_from_child;  // its standard error
    int master;             // the terminal, when it has one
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
bool serve(child_files& files, pid_t child, const std::string& input, const run_options& options,
           clock_type::time_point deadline, run_result& result, int& status)
{
    std::size_t sent = 0;
    bool keys_typed = options.keys.empty();
    bool reaped = false;
    while (files.exited >= 0 || files.from_child >= 0 || files.errors_from_child >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
        if (left.count() <= 0) {
            break;
        }
        if (!keys_typed && in_key_mode(files.master)) {
            keys_typed = write(files.master, options.keys.data(), options.keys.size()) ==
                         static_cast<ssize_t>(options.keys.size());
        }
        // Key mode shows only in the terminal's settings, with no byte to
        // wake poll: look again every few milliseconds until it comes.
        const int wait_ms = keys_typed ? static_cast<int>(left.count()) : 5;
        std::array<pollfd, 5> fds{{{files.from_child, POLLIN, 0},
                                   {files.errors_from_child, POLLIN, 0},
                                   {files.master, POLLIN, 0},
                                   {files.to_child, POLLOUT, 0},
                                   {files.exited, POLLIN, 0}}};
        if (poll(fds.data(), fds.size(), wait_ms) < 0 && errno != EINTR) {
            break;
        }
        if (fds[0].revents != 0) {
            drain(files.from_child, result.output);
        }
        if (fds[1].revents != 0) {
            drain(files.errors_from_child, result.errors);
        }
        if (fds[2].revents != 0) {
            drain(files.master, result.terminal_output);
        }
        if (fds[3].revents != 0) {
            feed(files.to_child, input, sent);
        }
        if (fds[4].revents != 0) {
            reaped = waitpid(child, &status, 0) == child;
            close(files.exited);
            files.exited = -1;
        }
    }
    return reaped;
}

// What the program wrote on the terminal before it ended is still there.
void drain_terminal(int& master, std::string& to)
{
    if (master < 0) {
        return;
    }
    fcntl(master, F_SETFL, O_NONBLOCK);
    std::size_t before = 0;
    do {
        before = to.size();
        drain(master, to);
    } while (master >= 0 && to.size() > before);
}

}  // namespace

run_result run_bst(const std::string& input, const run_options& options)
{
    // A program that stops reading must not kill the test with SIGPIPE.
    (void)signal(SIGPIPE, SIG_IGN);
    const bool with_terminal = options.controlling_terminal || options.input == input_kind::terminal ||
                               options.output == output_kind::terminal;
    std::string slave_name;
    const int master = with_terminal ? open_terminal(slave_name) : -1;
    // Held open here too, so that the terminal never hangs up while the
    // program has it closed (before it opens /dev/tty, say).
    const int slave = with_terminal ? open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    std::array<int, 2> out_pipe{-1, -1};
    std::array<int, 2> err_pipe{-1, -1};
    std::array<int, 2> in_pipe{-1, -1};
    if (pipe2(out_pipe.data(), O_CLOEXEC) != 0 || pipe2(err_pipe.data(), O_CLOEXEC) != 0 ||
        pipe2(in_pipe.data(), O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    const int in_file = options.input == input_kind::file ? input_file(input) : -1;
    const auto start = clock_type::now();
    const auto deadline = start + std::chrono::duration_cast<clock_type::duration>(
                                      std::chrono::duration<double>(options.timeout_seconds));
    const pid_t child = start_child(options, slave_name, in_file, in_pipe[0], out_pipe[1], err_pipe[1]);
    child_files files{in_pipe[1], out_pipe[0], err_pipe[0], master,
                      static_cast<int>(syscall(SYS_pidfd_open, child, 0))};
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
    if (options.input == input_kind::terminal &&
        write(master, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
        throw std::runtime_error("cannot type the input");
    }

    run_result result;
    int status = 0;
    if (!serve(files, child, input, options, deadline, result, status)) {
        result.timed_out = true;
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    result.seconds = std::chrono::duration<double>(clock_type::now() - start).count();
    drain_terminal(files.master, result.terminal_output);
    for (const int fd :
         {files.to_child, files.from_child, files.errors_from_child, files.exited, files.master, slave}) {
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
