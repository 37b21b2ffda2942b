// Preloaded into the program (LD_PRELOAD) to widen a window: every
// tcsetattr that puts a terminal back into canonical mode, as a restore
// does, is followed by half a second's sleep.  A signal sent meanwhile lands
// inside whatever handler is restoring, as it could by bad luck on any day.
#include <dlfcn.h>
#include <termios.h>
#include <time.h>

#include <cerrno>

namespace {

using tcsetattr_function = int (*)(int, int, const termios*);

tcsetattr_function real_tcsetattr = nullptr;

// Looked up as the library loads: dlsym is not safe inside a signal
// handler, and the restore runs in one.
__attribute__((constructor)) void find_real_tcsetattr()
{
    real_tcsetattr = reinterpret_cast<tcsetattr_function>(dlsym(RTLD_NEXT, "tcsetattr"));
}

}  // namespace

// glibc's declaration names its parameters with reserved names, which this
// definition cannot take.
extern "C" int tcsetattr(int fd, int when,  // NOLINT(readability-inconsistent-declaration-parameter-name)
                         const termios* settings)
{
    const int result = real_tcsetattr(fd, when, settings);
    const int saved_errno = errno;
    if (result == 0 && (settings->c_lflag & ICANON) != 0) {
        const timespec pause{0, 500'000'000};
        nanosleep(&pause, nullptr);
    }
    errno = saved_errno;
    return result;
}
