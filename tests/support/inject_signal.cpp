// Preloaded into the program (LD_PRELOAD) to hit one moment of the key wait
// every run: at the Nth call of one function, a signal is sent to the
// program itself, just before the call or just after it.  BST_INJECT holds
// one or more "call:N:SIGNAL[:after]" joined by commas, for example
// "tcsetattr:1:STOP" (stopped just before its first change of the
// settings) or "read:1:TSTP" (a stop sent as the key is read).  call is
// tcgetattr, tcsetattr, tcflush, ppoll or read; the calls on a terminal are
// counted, and every ppoll (pselect in a build that waits in it).  SIGNAL is a name without SIG.  SIGSTOP stops the
// program there; a signal it holds waits for its next wait.
//
// BST_KEEP_SETTINGS=1 stands for a terminal whose tcsetattr succeeds but
// keeps its settings, as POSIX allows.
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

enum call_kind { tcgetattr_call, tcsetattr_call, tcflush_call, ppoll_call, read_call, call_kinds };
constexpr const char* call_names[call_kinds] = {"tcgetattr", "tcsetattr", "tcflush", "ppoll", "read"};

struct injection {
    call_kind call;
    long nth;
    int signal_number;
    bool after;
};

constexpr int most_injections = 8;
injection injections[most_injections];
int injection_count = 0;
long calls[call_kinds];
bool keep_settings = false;

int signal_named(const char* name, std::size_t size)
{
    struct named {
        const char* name;
        int number;
    };
    constexpr named signals[] = {{"STOP", SIGSTOP}, {"TSTP", SIGTSTP}, {"CONT", SIGCONT}, {"TERM", SIGTERM},
                                 {"TTOU", SIGTTOU}, {"TTIN", SIGTTIN}, {"HUP", SIGHUP},   {"INT", SIGINT}};
    for (const named& s : signals) {
        if (std::strlen(s.name) == size && std::strncmp(s.name, name, size) == 0) {
            return s.number;
        }
    }
    return 0;
}

// Read as the library loads: getenv is no call to make inside the program's
// own calls.
__attribute__((constructor)) void read_injections()
{
    keep_settings = std::getenv("BST_KEEP_SETTINGS") != nullptr;
    const char* text = std::getenv("BST_INJECT");
    while (text != nullptr && *text != '\0' && injection_count < most_injections) {
        injection next{};
        const char* colon = std::strchr(text, ':');
        if (colon == nullptr) {
            return;
        }
        int kind = 0;
        while (kind < call_kinds &&
               (std::strlen(call_names[kind]) != static_cast<std::size_t>(colon - text) ||
                std::strncmp(call_names[kind], text, static_cast<std::size_t>(colon - text)) != 0)) {
            ++kind;
        }
        next.call = static_cast<call_kind>(kind);
        char* end = nullptr;
        next.nth = std::strtol(colon + 1, &end, 10);
        if (end == nullptr || *end != ':' || kind == call_kinds) {
            return;
        }
        const char* name = end + 1;
        const std::size_t name_size = std::strcspn(name, ":,");
        next.signal_number = signal_named(name, name_size);
        next.after = std::strncmp(name + name_size, ":after", 6) == 0;
        injections[injection_count++] = next;
        const char* comma = std::strchr(name, ',');
        text = comma == nullptr ? nullptr : comma + 1;
    }
}

// Counts the call and sends what is due at this side of it.
void at(call_kind call, bool counted, bool after)
{
    if (!counted) {
        return;
    }
    if (!after) {
        ++calls[call];
    }
    for (int i = 0; i < injection_count; ++i) {
        const injection& due = injections[i];
        if (due.call == call && due.nth == calls[call] && due.after == after && due.signal_number != 0) {
            kill(getpid(), due.signal_number);
        }
    }
}

template <typename Function>
Function real(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// glibc's declarations name their parameters with reserved names, which these
// definitions cannot take.
// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name)
extern "C" int tcgetattr(int fd, termios* settings)
{
    static const auto call = real<int (*)(int, termios*)>("tcgetattr");
    at(tcgetattr_call, true, false);
    const int result = call(fd, settings);
    at(tcgetattr_call, true, true);
    return result;
}

extern "C" int tcsetattr(int fd, int when, const termios* settings)
{
    static const auto call = real<int (*)(int, int, const termios*)>("tcsetattr");
    at(tcsetattr_call, true, false);
    const int result = keep_settings ? 0 : call(fd, when, settings);
    at(tcsetattr_call, true, true);
    return result;
}

extern "C" int tcflush(int fd, int queue)
{
    static const auto call = real<int (*)(int, int)>("tcflush");
    at(tcflush_call, true, false);
    const int result = call(fd, queue);
    at(tcflush_call, true, true);
    return result;
}

extern "C" int ppoll(pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask)
{
    static const auto call = real<int (*)(pollfd*, nfds_t, const timespec*, const sigset_t*)>("ppoll");
    at(ppoll_call, true, false);
    const int result = call(fds, count, timeout, mask);
    at(ppoll_call, true, true);
    return result;
}

extern "C" int pselect(int count, fd_set* readable, fd_set* writable, fd_set* failed, const timespec* timeout,
                       const sigset_t* mask)
{
    static const auto call = real<int (*)(int, fd_set*, fd_set*, fd_set*, const timespec*, const sigset_t*)>("pselect");
    at(ppoll_call, true, false);
    const int result = call(count, readable, writable, failed, timeout, mask);
    at(ppoll_call, true, true);
    return result;
}

extern "C" ssize_t read(int fd, void* buffer, size_t size)
{
    static const auto call = real<ssize_t (*)(int, void*, size_t)>("read");
    const bool terminal = isatty(fd) != 0;
    at(read_call, terminal, false);
    const ssize_t result = call(fd, buffer, size);
    at(read_call, terminal, true);
    return result;
}
// NOLINTEND(readability-inconsistent-declaration-parameter-name)
