// Preloaded into the program (LD_PRELOAD) to widen a window, the one that
// BST_SLOW names:
//   restore   every tcsetattr that puts a terminal back into canonical mode,
//             as a restore does, is followed by half a second's sleep: a
//             signal sent meanwhile lands inside whatever handler is
//             restoring, as it could by bad luck on any day;
//   key_read  every read of one byte from a terminal, as the key's read is,
//             first sleeps 300 ms: another reader of the terminal can take
//             the byte that woke the key wait before the program reads it;
//   key_mode  every tcsetattr that takes a terminal out of canonical mode,
//             as entering key mode does, first sleeps half a second: the
//             shell can take the terminal back and change its settings, or
//             the program be stopped, between its read of them and its
//             change;
//   key_mode_set  such a tcsetattr returns only half a second after its
//             change (a stop or a key lands between the change and what the
//             program does next); with TCSAFLUSH it is done as the kernel
//             does it, the input dropped, then the change, with half a
//             second between as well (a key typed there is taken in the old
//             way, and read in the new);
//   key_mode_read  every tcgetattr that finds a terminal out of canonical
//             mode, as the read back after the change does, returns only
//             half a second later.
#include <dlfcn.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

using tcsetattr_function = int (*)(int, int, const termios*);
using tcgetattr_function = int (*)(int, termios*);
using read_function = ssize_t (*)(int, void*, size_t);

tcsetattr_function real_tcsetattr = nullptr;
tcgetattr_function real_tcgetattr = nullptr;
read_function real_read = nullptr;
bool slow_restore = false;
bool slow_key_read = false;
bool slow_key_mode = false;
bool slow_key_mode_set = false;
bool slow_key_mode_read = false;

// Looked up as the library loads: dlsym and getenv are not safe inside a
// signal handler, and the restore runs in one.
__attribute__((constructor)) void find_real_calls()
{
    real_tcsetattr = reinterpret_cast<tcsetattr_function>(dlsym(RTLD_NEXT, "tcsetattr"));
    real_tcgetattr = reinterpret_cast<tcgetattr_function>(dlsym(RTLD_NEXT, "tcgetattr"));
    real_read = reinterpret_cast<read_function>(dlsym(RTLD_NEXT, "read"));
    const char* slow = std::getenv("BST_SLOW");
    const auto named = [slow](const char* name) { return slow != nullptr && std::strcmp(slow, name) == 0; };
    slow_restore = named("restore");
    slow_key_read = named("key_read");
    slow_key_mode = named("key_mode");
    slow_key_mode_set = named("key_mode_set");
    slow_key_mode_read = named("key_mode_read");
}

void pause_for(long nanoseconds)
{
    const timespec pause{0, nanoseconds};
    nanosleep(&pause, nullptr);
}

}  // namespace

// glibc's declarations name their parameters with reserved names, which these
// definitions cannot take.
extern "C" int tcsetattr(int fd, int when,  // NOLINT(readability-inconsistent-declaration-parameter-name)
                         const termios* settings)
{
    const bool to_key_mode = (settings->c_lflag & ICANON) == 0;
    if (slow_key_mode && to_key_mode) {
        pause_for(500'000'000);
    }
    const bool flush_first = slow_key_mode_set && to_key_mode && when == TCSAFLUSH;
    if (flush_first) {
        tcflush(fd, TCIFLUSH);
        pause_for(500'000'000);
    }
    const int result = real_tcsetattr(fd, flush_first ? TCSANOW : when, settings);
    const int saved_errno = errno;
    if ((slow_restore && result == 0 && !to_key_mode) || (slow_key_mode_set && result == 0 && to_key_mode)) {
        pause_for(500'000'000);
    }
    errno = saved_errno;
    return result;
}

extern "C" int tcgetattr(int fd, termios* settings)  // NOLINT(readability-inconsistent-declaration-parameter-name)
{
    const int result = real_tcgetattr(fd, settings);
    const int saved_errno = errno;
    if (slow_key_mode_read && result == 0 && (settings->c_lflag & ICANON) == 0) {
        pause_for(500'000'000);
    }
    errno = saved_errno;
    return result;
}

extern "C" ssize_t read(int fd, void* buffer,  // NOLINT(readability-inconsistent-declaration-parameter-name)
                        size_t size)
{
    if (slow_key_read && size == 1 && isatty(fd) != 0) {
        pause_for(300'000'000);
    }
    return real_read(fd, buffer, size);
}
