// Preloaded into the program (LD_PRELOAD) to stand for a terminal whose
// settings cannot be changed: every tcsetattr fails as a hung-up line would.
#include <termios.h>

#include <cerrno>

extern "C" int tcsetattr(int /*fd*/, int /*when*/, const termios* /*settings*/)
{
    errno = EIO;
    return -1;
}
