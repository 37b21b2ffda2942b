// The final key: read from the terminal in key mode, with the terminal put
// back as it was found on every way out, signals included.
//
// Key mode changes only these termios flags, all restored afterwards:
//   c_lflag: ICANON ECHO ECHONL ISIG IEXTEN  one unechoed byte, Ctrl-C as 3
//   c_iflag: IXON ICRNL INLCR IGNCR ISTRIP   Ctrl-S/Ctrl-Q as keys, Enter as 13
//   c_cc:    VMIN=1 VTIME=0
//
// One handler serves, while key mode may be on, every signal that ends or
// stops the process by default (unless ignored) and SIGCONT.  It puts the
// saved settings back only over bst's own key mode, compared first: what the
// shell or the user set since is theirs.  The signal's default action then
// ends or stops the process; a continue only notes settings not bst's.  With
// the flag down, the flow sets key mode again, from settings read afresh and
// in the foreground only (stopped by SIGTTOU till then), before it waits.
// The one wait is ppoll; the key comes from a non-blocking descriptor of
// bst's own, so a byte another reader took sends it back to the wait.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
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
constexpr int left_alone[] = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGTRAP, SIGSYS,
                              SIGABRT, SIGKILL, SIGSTOP, SIGCHLD, SIGURG,  SIGWINCH};

int key_fd = -1;
termios original{};
termios key_settings{};                      // as the terminal took them
volatile std::sig_atomic_t in_key_mode = 0;  // read by the handler
volatile std::sig_atomic_t continues = 0;    // counted by the handler
sigset_t usual_mask;                         // as the program came, letting the handler run
sigset_t all_signals;

// Retried on EINTR, so that a signal never passes for a terminal that refuses.
bool set_terminal(const termios& settings, int when)
{
    int result = tcsetattr(key_fd, when, &settings);
    while (result != 0 && errno == EINTR) {
        result = tcsetattr(key_fd, when, &settings);
    }
    return result == 0;
}

// Whether the terminal still holds bst's key mode; async-signal-safe.
bool terminal_in_key_mode()
{
    termios now{};
    return tcgetattr(key_fd, &now) == 0 && now.c_iflag == key_settings.c_iflag && now.c_oflag == key_settings.c_oflag &&
           now.c_cflag == key_settings.c_cflag && now.c_lflag == key_settings.c_lflag &&
           std::memcmp(now.c_cc, key_settings.c_cc, sizeof now.c_cc) == 0;
}

// The one way back, for the key wait and the handler alike: async-signal-safe
// and a no-op once done.  All signals are held, SIGTTOU because a job may always
// restore a terminal it changed, even once the shell has taken it back.
void restore_terminal(int when)
{
    if (in_key_mode != 0) {
        sigset_t before;
        sigprocmask(SIG_SETMASK, &all_signals, &before);
        if (terminal_in_key_mode()) {
            set_terminal(original, when);
        }
        in_key_mode = 0;
        sigprocmask(SIG_SETMASK, &before, nullptr);
    }
}

// Reset to SIG_DFL on entry (SA_RESETHAND), but for SIGCONT: the signal sent
// here takes its default action once let through.  A stop sent here would
// swallow a continue that came meanwhile, so SIGCONT may run inside this
// handler: once it has, a stop still pending is dropped, as it would have
// been had the stop not been caught.
void on_caught_signal(int signal_number)
{
    const int saved_errno = errno;
    if (signal_number == SIGCONT) {
        continues = continues + 1;
        if (in_key_mode != 0 && !terminal_in_key_mode()) {
            in_key_mode = 0;
        }
    } else {
        const std::sig_atomic_t continues_before = continues;
        restore_terminal(TCSANOW);
        kill(getpid(), signal_number);
        const bool stop = signal_number == SIGTSTP || signal_number == SIGTTIN || signal_number == SIGTTOU;
        if (stop && continues != continues_before) {
            struct sigaction drop {};
            drop.sa_handler = SIG_IGN;  // discards it if pending
            sigaction(signal_number, &drop, nullptr);
            drop.sa_handler = SIG_DFL;
            sigaction(signal_number, &drop, nullptr);
        }
    }
    errno = saved_errno;
}

// A full mask but SIGCONT, so that no other handler runs inside one; a signal the parent
// ignores stays ignored, but SIGCONT, which continues the process anyway.
// No SA_RESTART: a call a handler interrupted returns, and the flow looks at the flag.
void set_handlers(void (*handler)(int))
{
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        struct sigaction action {};
        if (std::find(std::begin(left_alone), std::end(left_alone), signal_number) != std::end(left_alone) ||
            sigaction(signal_number, nullptr, &action) != 0 ||
            (action.sa_handler == SIG_IGN && signal_number != SIGCONT)) {
            continue;
        }
        action.sa_handler = handler;
        sigfillset(&action.sa_mask);
        sigdelset(&action.sa_mask, SIGCONT);
        action.sa_flags = signal_number == SIGCONT ? 0 : SA_RESETHAND;
        sigaction(signal_number, &action, nullptr);
    }
}

// Waits with the signals let through, so that a job stopped here by SIGTTOU
// can be killed; then reads the settings afresh, since they are not bst's
// (the flag is down), and changes them with all but SIGTTOU and SIGTTIN
// held, which stop a job out of the foreground rather than let it change
// the shell's terminal.  Leaves every signal held.
bool enter_key_mode(int when)
{
    sigprocmask(SIG_SETMASK, &usual_mask, nullptr);
    while (tcdrain(key_fd) != 0 && errno == EINTR) {
    }
    sigset_t held = all_signals;
    sigdelset(&held, SIGTTOU);
    sigdelset(&held, SIGTTIN);
    sigprocmask(SIG_SETMASK, &held, nullptr);
    set_handlers(on_caught_signal);
    bool entered = tcgetattr(key_fd, &original) == 0;
    key_settings = original;
    key_settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    key_settings.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    key_settings.c_cc[VMIN] = 1;
    key_settings.c_cc[VTIME] = 0;
    entered = entered && set_terminal(key_settings, when);
    if (entered) {
        in_key_mode = 1;
        tcgetattr(key_fd, &key_settings);  // a driver may keep some bits its own way
    }
    sigprocmask(SIG_SETMASK, &all_signals, nullptr);
    return entered;
}

// A descriptor of bst's own, non-blocking, so that its flag never touches the
// shell's open file: standard input's terminal, or the controlling one when
// the input is a file or a pipe; out of a closed standard stream's place, so
// that output meant for a closed stdout cannot reach it.
int open_key_terminal()
{
    char name[256] = {};
    const bool named = isatty(STDIN_FILENO) != 0 && ttyname_r(STDIN_FILENO, name, sizeof name) == 0;
    const int terminal = open(named ? name : "/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (terminal < 0 || terminal > STDERR_FILENO) {
        return terminal;
    }
    const int moved = fcntl(terminal, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(terminal);
    return moved;
}

// The signals are held from the look at the flag until ppoll lets them in:
// a handler runs before the look, or ends the wait with EINTR.
int next_key_byte(void* /*context*/, int timeout_ms)
{
    const timespec timeout{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
    for (;;) {
        sigprocmask(SIG_SETMASK, &all_signals, nullptr);
        if (in_key_mode == 0 && !enter_key_mode(TCSANOW)) {
            return no_byte;
        }
        pollfd ready{key_fd, POLLIN, 0};
        const int polled = ppoll(&ready, 1, timeout_ms < 0 ? nullptr : &timeout, &usual_mask);
        const int poll_error = errno;
        sigprocmask(SIG_SETMASK, &usual_mask, nullptr);
        if (polled <= 0) {
            if (polled == 0 || poll_error != EINTR) {
                return no_byte;  // none in time
            }
            continue;
        }
        unsigned char byte = 0;
        const ssize_t got = read(key_fd, &byte, 1);
        if (got == 1) {
            return byte;
        }
        if (got == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            return no_byte;  // the terminal hung up; EAGAIN: another reader took the byte
        }
    }
}

}  // namespace

bool begin_key_wait()
{
    key_fd = open_key_terminal();
    sigprocmask(SIG_SETMASK, nullptr, &usual_mask);
    sigfillset(&all_signals);
    // TCSAFLUSH drops the keys typed during the dialogue.
    if (key_fd >= 0 && !enter_key_mode(TCSAFLUSH)) {
        set_handlers(SIG_DFL);  // settings that cannot be read or changed: no key either
        close(key_fd);
        key_fd = -1;
    }
    sigprocmask(SIG_SETMASK, &usual_mask, nullptr);
    return key_fd >= 0;
}

int wait_for_key()
{
    key_source source{next_key_byte, nullptr, gb2312_lead_byte};
    const int code = decode_key(source, terminal_charset());
    // TCSAFLUSH drops the tail of a sequence too slow to be one: nothing spills into the shell.
    restore_terminal(TCSAFLUSH);
    set_handlers(SIG_DFL);
    sigprocmask(SIG_SETMASK, &usual_mask, nullptr);
    return code;
}
