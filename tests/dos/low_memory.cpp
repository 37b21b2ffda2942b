// LOWMEM.COM, a helper of the DOS suite: runs BST.COM with less memory than
// its stack needs (8 KB left, enough for DOS to load it), standard error on
// a new file ERR.TXT.  Exits with BST.COM's status, or 255 when it could not
// be run.
#include <cstdint>

#include "console/dos/dos_call.h"
#include "run_child.h"

namespace {

// What is left to the child, in paragraphs of 16 bytes.
constexpr std::uint16_t left_for_child = 0x200;

}  // namespace

int main()
{
    if (!errors_to_file("ERR.TXT")) {
        return 255;
    }
    release_memory();
    // Asking for all of memory fails, and BX then says how much there is.
    dos_registers largest{0x4800, 0xFFFF, 0, 0};
    (void)call_dos(largest);
    if (largest.bx <= left_for_child) {
        return 255;
    }
    dos_registers take{0x4800, static_cast<std::uint16_t>(largest.bx - left_for_child), 0, 0};
    if (!call_dos(take)) {
        return 255;
    }
    const int status = run_bst();
    return status < 0 ? 255 : status;
}
