// The final key: read from the terminal in key mode, with the terminal put
// back as it was found on every way out, signals included.
//
// Key mode changes only these termios flags, all restored afterwards:
//   c_lflag: ICANON ECHO ECHONL ISIG IEXTEN  one unechoed byte, Ctrl-C as 3
//   c_iflag: IXON ICRNL INLCR IGNCR ISTRIP   Ctrl-S/Ctrl-Q as keys, Enter as 13
//   c_cc:    VMIN=1 VTIME=0                  on a descriptor of bst's own (non-blocking, so
//                                            its own read never waits): a shell or a pager
//                                            reading beside it waits for a byte as usual
//            VMIN=0 VTIME=0                  only on standard input itself, which bst
//                                            shares with the shell and must not make
//                                            non-blocking: a read with nothing there
//                                            returns at once, bst's and any other reader's
//
// What holds throughout:
// - in_key_mode is up exactly while the terminal holds the key mode that bst
//   set (key_settings) over the settings it read just before (original).  It
//   goes up only after tcsetattr succeeded and the settings read back are
//   still key mode, and it changes only while every other signal is held.
// - Key mode is entered in one place, enter_key_mode, and left in one,
//   restore_terminal.  It is entered only while bst's process group is the
//   terminal's foreground group, from settings read afresh, dropping what the
//   terminal took in before (a key typed while bst was stopped was taken in
//   the shell's way).  It is left by writing the saved settings back only
//   over bst's own key mode: what the shell or the user set since is theirs.
// - entering is up while the settings are read and changed, the signals
//   that stop a job let through: a stop there is one a handler cannot tell
//   from the flag.  A stop's handler then puts back a key mode already set, and a
//   continue takes up settings changed while bst was stopped, before the
//   change is made from the stale ones.
// - What is held when:
//     outside the key wait, in the drain, asleep in the background:
//         the program's own mask, so that a job stopped there can be
//         continued or ended;
//     from the look at the flag until ppoll lets them in: every signal, so
//         that a handler runs before the look or ends the wait with EINTR;
//     while the settings are read and changed: every signal but SIGTTOU
//         and SIGTTIN, which stop a job that has just lost the foreground
//         rather than let it change the shell's terminal, and SIGCONT, whose
//         handler takes up what changed while the job was stopped;
//     in restore_terminal: every signal, SIGTTOU too, since a job may always
//         put back a terminal it changed;
//     in a handler: every signal, so that a continue that comes while a
//         stop's handler runs stays pending, where the handler sees it.
// - The key comes from one ppoll and then a read that never waits: a byte
//   another reader took sends the flow back to the wait.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

#include "../backend.h"
#include "terminal_charset.h"

namespace {

// Not caught: the program's own faults (their default, or a sanitizer's
// handler), the two that cannot be, and those whose default is to ignore.
// glibc refuses 32 and 33, which it keeps for itself: they end the program
// with key mode on.
constexpr int left_alone[] = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGTRAP, SIGSYS,
                              SIGABRT, SIGKILL, SIGSTOP, SIGCHLD, SIGURG,  SIGWINCH};

// How often a job that nothing stops in the background (SIGTTOU ignored or
// held) looks whether it is in the foreground yet, when no continue from fg
// has woken it first.
constexpr timespec foreground_look{0, 250'000'000};

constexpr tcflag_t key_mode_lflags = ICANON | ECHO | ECHONL | ISIG | IEXTEN;
constexpr tcflag_t key_mode_iflags = IXON | ICRNL | INLCR | IGNCR | ISTRIP;

int key_fd = -1;
termios original{};
termios key_settings{};                      // as asked for, then as the terminal took them
volatile std::sig_atomic_t in_key_mode = 0;  // read by the handler
volatile std::sig_atomic_t entering = 0;     // likewise
sigset_t usual_mask;                         // as the program came, letting the handler run
sigset_t all_signals;
sigset_t entry_mask;  // all_signals but SIGTTOU, SIGTTIN and SIGCONT

bool is_stop(int signal_number)
{
    return signal_number == SIGTSTP || signal_number == SIGTTIN || signal_number == SIGTTOU;
}

// A terminal with no job control on it (not the controlling one) has no
// foreground group to wait for.  Async-signal-safe.
bool in_foreground()
{
    const pid_t foreground = tcgetpgrp(key_fd);
    return foreground < 0 || foreground == getpgrp();
}

// Whether the terminal still holds bst's key mode, exactly; async-signal-safe.
bool terminal_holds_key_settings()
{
    termios now{};
    return tcgetattr(key_fd, &now) == 0 && now.c_iflag == key_settings.c_iflag && now.c_oflag == key_settings.c_oflag &&
           now.c_cflag == key_settings.c_cflag && now.c_lflag == key_settings.c_lflag &&
           std::memcmp(now.c_cc, key_settings.c_cc, sizeof now.c_cc) == 0;
}

// Whether settings are a key mode at all: the flags it clears clear, its
// VMIN and VTIME.  A shell that put its own settings back while bst was
// stopped has canonical mode or ISIG on.
bool is_key_mode(const termios& settings)
{
    return (settings.c_lflag & key_mode_lflags) == 0 && (settings.c_iflag & key_mode_iflags) == 0 &&
           settings.c_cc[VMIN] == key_settings.c_cc[VMIN] && settings.c_cc[VTIME] == key_settings.c_cc[VTIME];
}

bool terminal_is_key_mode()
{
    termios now{};
    return tcgetattr(key_fd, &now) == 0 && is_key_mode(now);
}

// Reads the settings as they are and builds key mode over them, for the
// flow and for a continue's handler alike: both derive everything from
// original, so a handler that runs inside it leaves the two consistent.
// VMIN=1 needs a read that cannot wait: bst's own non-blocking descriptor.
bool read_settings()
{
    if (tcgetattr(key_fd, &original) != 0) {
        return false;
    }
    key_settings = original;
    key_settings.c_lflag &= ~key_mode_lflags;
    key_settings.c_iflag &= ~key_mode_iflags;
    key_settings.c_cc[VMIN] = key_fd == STDIN_FILENO ? 0 : 1;
    key_settings.c_cc[VTIME] = 0;
    return true;
}

// The one way out of key mode, for the key wait and the handler alike:
// async-signal-safe, and a no-op once done.  The settings are put back at
// once, then the keys typed meanwhile are dropped where asked and bst holds
// the foreground (they were typed for bst, and would reach the shell);
// a job in the background leaves the input to the shell that has it.
void restore_terminal(bool drop_typed_keys)
{
    sigset_t before;
    sigprocmask(SIG_SETMASK, &all_signals, &before);
    if ((in_key_mode != 0 || entering != 0) && terminal_holds_key_settings()) {
        while (tcsetattr(key_fd, TCSANOW, &original) != 0 && errno == EINTR) {
        }
        if (drop_typed_keys && in_foreground()) {
            tcflush(key_fd, TCIFLUSH);
        }
    }
    in_key_mode = 0;
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

// Every signal held while a handler runs, so that no other runs inside it;
// no SA_RESTART, so that a call a handler interrupted returns and the flow
// looks at the flag again.
void set_action(int signal_number, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigfillset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

// Lets a pending signal held here take its default action: the process
// ends, or stops until continued.
void let_through(int signal_number)
{
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    sigprocmask(SIG_BLOCK, &just_this, nullptr);
}

bool continue_pending()
{
    sigset_t pending;
    return sigpending(&pending) == 0 && sigismember(&pending, SIGCONT) == 1;
}

// A continue notes only that settings changed while bst was stopped are not
// key mode; the flow enters it again.  While key mode is being entered, it
// takes up the settings found if they are no key mode (the change is yet to
// come, or the shell put its own back), so that the change and the restore
// are made from them.  Any other signal puts the terminal back and then takes
// its default action here, a stop included, after which the handler is set
// again.  A continue that comes once the stop was taken from the queue waits
// here, held, and cancels the stop, as it would the stop of a process without
// a handler; one that comes later finds the stop pending, which the kernel
// then drops.  That does not close it all: a continue that lands after the
// look, while the kill() itself runs and before it posts the stop, is
// dropped by it (sending a stop drops a pending continue) and passes for
// one that came before the stop.  That call takes microseconds, the more so
// while the sender of the continue holds the same lock: in trials a
// continue 5 to 100 us after the stop still left the process stopped 44
// times in 1,000 (75 before the continue was held here).  It then stays
// stopped until a second continue (fg once more), as the README says.
void on_caught_signal(int signal_number)
{
    const int saved_errno = errno;
    if (signal_number == SIGCONT) {
        if (in_key_mode != 0 && !terminal_holds_key_settings()) {
            in_key_mode = 0;
        } else if (entering != 0 && !terminal_is_key_mode()) {
            read_settings();
        }
    } else {
        restore_terminal(!is_stop(signal_number));
        set_action(signal_number, SIG_DFL);
        if (!is_stop(signal_number) || !continue_pending()) {
            kill(getpid(), signal_number);  // pending, held until let through
            let_through(signal_number);
        }
        set_action(signal_number, on_caught_signal);
    }
    errno = saved_errno;
}

// Set once, before key mode is first entered, and kept to the end: with the
// flag down, each handler does what the signal's default does.  A signal the
// parent ignores stays ignored, but SIGCONT, which continues the process
// anyway.
void catch_signals()
{
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        struct sigaction action {};
        if (std::find(std::begin(left_alone), std::end(left_alone), signal_number) == std::end(left_alone) &&
            sigaction(signal_number, nullptr, &action) == 0 &&
            (action.sa_handler != SIG_IGN || signal_number == SIGCONT)) {
            set_action(signal_number, on_caught_signal);
        }
    }
}

// Until bst is in the foreground it waits as a background job would.  The
// drain is the foreground check: from the background it stops the job by
// SIGTTOU, and so does the change itself, which the kernel checks as it
// makes it.  Where that signal is ignored or held, both let bst through: it
// sleeps until fg's continue or the next look, and a change that a shell
// taking the terminal back let through is put back at once.  EINTR means
// that bst was stopped, or a handler ran, during the change: it starts again
// from the drain, so that key mode is built from settings read afresh, and
// so it does when the settings read back are no key mode (a stop after the
// change, and the shell's own settings put back meanwhile).  Any other
// failure: the terminal cannot be set.  Returns with every signal held.
bool enter_key_mode()
{
    for (;;) {
        sigprocmask(SIG_SETMASK, &usual_mask, nullptr);
        if (tcdrain(key_fd) != 0) {
            if (errno == EINTR) {
                continue;
            }
            break;  // hung up, or a background job whose group is orphaned
        }
        if (!in_foreground()) {
            nanosleep(&foreground_look, nullptr);
            continue;
        }
        sigprocmask(SIG_SETMASK, &all_signals, nullptr);
        entering = 1;
        sigprocmask(SIG_SETMASK, &entry_mask, nullptr);
        // key_settings itself, not a copy: a continue's handler may rebuild it before the change.
        const bool changed = read_settings() && tcsetattr(key_fd, TCSANOW, &key_settings) == 0;
        const int change_error = errno;
        sigprocmask(SIG_SETMASK, &all_signals, nullptr);
        entering = 0;
        termios now{};
        if (changed && tcgetattr(key_fd, &now) == 0 && is_key_mode(now)) {
            key_settings = now;  // a driver may keep some bits its own way
            in_key_mode = 1;
            if (!in_foreground()) {
                restore_terminal(false);
                continue;
            }
            tcflush(key_fd, TCIFLUSH);  // after the change: nothing taken in the old way is left
            break;
        }
        if (!changed && change_error != EINTR) {
            break;
        }
    }
    sigprocmask(SIG_SETMASK, &all_signals, nullptr);
    return in_key_mode != 0;
}

// A descriptor of bst's own, non-blocking, out of a closed standard stream's
// place (output meant for a closed stdout must not reach it); -1 if it
// cannot be opened.
int open_own(const char* name)
{
    const int terminal = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (terminal < 0 || terminal > STDERR_FILENO) {
        return terminal;
    }
    const int moved = fcntl(terminal, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(terminal);
    return moved;
}

// Whether fd is this process's controlling terminal, the one /dev/tty
// opens: the terminal's session is this one.  (The device number of a file
// opened as /dev/tty is /dev/tty's own, 5,0, whatever terminal it reaches.)
bool is_controlling_terminal(int fd)
{
    const pid_t session = tcgetsid(fd);
    return session >= 0 && session == getsid(0);
}

// The key is read from standard input's terminal, or from the controlling
// one when the input is a file or a pipe.  Opened by name, so that
// O_NONBLOCK is set on an open file of bst's own, never on the shell's.
// After su the name may be closed to this user: the controlling terminal,
// which every process of the session may open, serves when it is that same
// terminal.  Failing both, standard input itself: no other descriptor of
// it can be had (a dup shares the shell's open file, /proc/self/fd/0 checks
// the same permissions), and key mode's VMIN=0 keeps its read from
// waiting without touching its flags, at the cost of any other reader of
// the terminal meanwhile finding nothing at once.  -1: no terminal to read at all.
int open_key_terminal()
{
    const bool input_is_terminal = isatty(STDIN_FILENO) != 0;
    char name[256] = {};
    int terminal = input_is_terminal && ttyname_r(STDIN_FILENO, name, sizeof name) == 0 ? open_own(name) : -1;
    if (terminal < 0) {
        terminal = open_own("/dev/tty");
        if (terminal >= 0 && input_is_terminal && !is_controlling_terminal(STDIN_FILENO)) {
            close(terminal);
            terminal = -1;
        }
    }
    return terminal < 0 && input_is_terminal ? STDIN_FILENO : terminal;
}

// The signals are held from the look at the flag until ppoll lets them in.
// With nothing to read after ppoll said there was (another reader took the
// byte, or a handler ran), the flow goes back to the wait.
int next_key_byte(void* /*context*/, int timeout_ms)
{
    const timespec timeout{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
    for (;;) {
        sigprocmask(SIG_SETMASK, &all_signals, nullptr);
        if (in_key_mode == 0 && !enter_key_mode()) {
            return no_byte;
        }
        pollfd ready{key_fd, POLLIN, 0};
        const int polled = ppoll(&ready, 1, timeout_ms < 0 ? nullptr : &timeout, &usual_mask);
        const int poll_error = errno;
        sigprocmask(SIG_SETMASK, &usual_mask, nullptr);
        if (polled == 0 || (polled < 0 && poll_error != EINTR)) {
            return no_byte;  // none in time
        }
        if (polled < 0) {
            continue;
        }
        unsigned char byte = 0;
        const ssize_t got = read(key_fd, &byte, 1);
        if (got == 1) {
            return byte;
        }
        const bool hung_up = (ready.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
        if (hung_up || (got < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            return no_byte;
        }
    }
}

}  // namespace

bool begin_key_wait()
{
    key_fd = open_key_terminal();
    if (key_fd < 0) {
        return false;  // no terminal: no signal is caught, the mask stays as it came
    }
    sigprocmask(SIG_SETMASK, nullptr, &usual_mask);
    sigfillset(&all_signals);
    entry_mask = all_signals;
    sigdelset(&entry_mask, SIGTTOU);
    sigdelset(&entry_mask, SIGTTIN);
    sigdelset(&entry_mask, SIGCONT);
    catch_signals();
    if (!enter_key_mode()) {  // settings that cannot be read or changed: no key either
        if (key_fd != STDIN_FILENO) {
            close(key_fd);
        }
        key_fd = -1;
    }
    sigprocmask(SIG_SETMASK, &usual_mask, nullptr);
    return key_fd >= 0;
}

int wait_for_key()
{
    key_source source{next_key_byte, nullptr, gb2312_lead_byte};
    const int code = decode_key(source, terminal_charset());
    // The tail of a sequence too slow to be one is dropped: nothing spills into the shell.
    restore_terminal(true);
    sigprocmask(SIG_SETMASK, &usual_mask, nullptr);
    return code;
}
