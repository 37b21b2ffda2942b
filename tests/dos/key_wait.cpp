// KEYWAIT.COM, a helper of the DOS suite.
//   KEYWAIT     returns once a key is in the BIOS buffer, and leaves it
//               there, so that the program run next starts with a key
//               typed before it
//   KEYWAIT Q   exits 1 if a key is in the buffer, 0 if not: whether the
//               program run before it left one behind
#include <cstdint>

#include "console/dos/dos_call.h"

int main()
{
    // The length of the command tail, at 80h in the program segment prefix.
    std::uint16_t tail_length = 0;
    asm("movzbw 0x80, %0" : "=r"(tail_length));
    bool waiting = false;
    call_keyboard(0x11, waiting);
    if (tail_length != 0) {
        return waiting ? 1 : 0;
    }
    while (!waiting) {
        call_keyboard(0x11, waiting);
    }
    return 0;
}
