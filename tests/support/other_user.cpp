// Preloaded into the program (LD_PRELOAD) to run it as another user, as after
// `su nobody`: when the tests run as root, the program drops to nobody
// before main, and a terminal that root owns with mode 0600 (or less) cannot
// be opened by its name.  Run as anyone else, it changes nothing: the test
// then takes the owner's own permissions away.
#include <grp.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr uid_t nobody = 65534;

__attribute__((constructor)) void become_nobody()
{
    if (geteuid() == 0 && setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0) {
        // A change of user makes the process undumpable, which would hide
        // its /proc files from itself and from the sanitizers' leak check.
        prctl(PR_SET_DUMPABLE, 1);
    }
}

}  // namespace
