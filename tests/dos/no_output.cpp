// NOOUT.COM, a helper of the DOS suite: runs BST.COM with standard output
// closed and standard error on a new file ERR.TXT, so that the test reads
// what BST.COM reports of the output it could not write.  Exits with
// BST.COM's status, or 255 when it could not be run.
#include "console/dos/dos_call.h"
#include "run_child.h"

int main()
{
    dos_registers close_output{0x3E00, 1, 0, 0};
    if (!errors_to_file("ERR.TXT") || !call_dos(close_output)) {
        return 255;
    }
    const int status = run_bst();
    return status < 0 ? 255 : status;
}
