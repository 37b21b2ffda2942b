// NOOUT.COM, a helper of the DOS suite: runs BST.COM with standard output
// closed and standard error on a new file ERR.TXT, so that the test reads
// what BST.COM reports of the output it could not write.  Exits with
// BST.COM's status, or 255 when it could not be run.
#include <cstdint>

#include "console/dos/dos_call.h"
#include "run_child.h"

int main()
{
    dos_registers create{0x3C00, 0, 0, offset_of("ERR.TXT")};
    if (!call_dos(create)) {
        return 255;
    }
    const std::uint16_t file = create.ax;
    // Handle 2 becomes the file (46h), which then needs its own handle no more.
    dos_registers force{0x4600, file, 2, 0};
    dos_registers close_file{0x3E00, file, 0, 0};
    dos_registers close_output{0x3E00, 1, 0, 0};
    if (!call_dos(force) || !call_dos(close_file) || !call_dos(close_output)) {
        return 255;
    }
    const int status = run_bst();
    return status < 0 ? 255 : status;
}
