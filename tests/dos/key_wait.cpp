// KEYWAIT.COM, a helper of the DOS suite: returns once a key is in the BIOS
// buffer, and leaves it there, so that the program run next starts with a
// key typed before it.
#include "console/dos/dos_call.h"

int main()
{
    bool waiting = false;
    do {
        call_keyboard(0x11, waiting);
    } while (!waiting);
    return 0;
}
