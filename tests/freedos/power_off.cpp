// POWEROFF.COM, a helper of the FreeDOS suite: ends the emulator once the
// batch is done.  DOS's buffers are written out first (int 21h, 0Dh), so
// that the files the batch wrote are on the disk image that the test reads;
// then a write to port F4h (qemu's isa-debug-exit device) ends qemu at once.
#include "console/dos/dos_call.h"

int main()
{
    dos_registers flush{0x0D00, 0, 0, 0};
    (void)call_dos(flush);
    asm volatile("outb %%al, $0xF4" : : "a"(static_cast<unsigned char>(0)));
    // Without the device nothing ends: a hang here is ended by the test's timeout.
    for (;;) {
    }
}
