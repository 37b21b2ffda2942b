// REREAD.COM, a helper of the DOS suite: runs BST.COM on its own standard
// input (a DOS child shares its parent's open files and their positions),
// then copies what it can still read of that input to standard output, as
// `(bst; cat) < file` does on POSIX.  Exits with BST.COM's status, or 255
// when it could not be run.
#include "console/dos/dos_call.h"
#include "run_child.h"

namespace {

unsigned char buffer[1024];

}  // namespace

int main()
{
    const int status = run_bst();
    for (;;) {
        dos_registers read{0x3F00, 0, sizeof buffer, offset_of(buffer)};
        if (!call_dos(read) || read.ax == 0) {
            break;
        }
        dos_registers write{0x4000, 1, read.ax, offset_of(buffer)};
        (void)call_dos(write);
    }
    return status < 0 ? 255 : status;
}
