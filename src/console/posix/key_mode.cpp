// The final key: read from the terminal in key mode, with the terminal put
// back as it was found on every way out, signals included.
//
// Key mode changes only these termios flags, all restored afterwards:
//   c_lflag: ICANON ECHO ECHONL ISIG IEXTEN  one unechoed byte, Ctrl-C as 3
//   c_iflag: IXON ICRNL INLCR IGNCR ISTRIP   Ctrl-S/Ctrl-Q as keys, Enter as 13
//   c_cc:    VMIN=1 VTIME=0
//
// SIGHUP SIGINT SIGQUIT SIGTERM SIGPIPE SIGTSTP SIGCONT, unless ignored, share
// one handler while key mode may be on: it restores the terminal, then the
// signal's default action ends or stops the process as the parent expects, or
// lets it go on.  Only the program's own flow sets key mode: on entry, as the
// key wait starts, and whenever the handler has interrupted that wait, which
// makes every continue one path.  It does so in the foreground only (stopped by
// SIGTTOU till then) and with the signals held, so that the flag tells the truth.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "../backend.h"
#include "../key_decoder.h"
#include "console.h"
#include "terminal_charset.h"

namespace {

constexpr int caught_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGTSTP, SIGCONT};

int key_fd = -1;
termios original{};
volatile std::sig_atomic_t in_key_mode = 0;  // read by the handler
sigset_t usual_mask;                         // as the program came, letting the handler run

// Retried on EINTR, so that a signal never passes for a terminal that refuses.
bool set_terminal(const termios& settings, int when)
{
    int result = tcsetattr(key_fd, when, &settings);
    while (result != 0 && errno == EINTR) {
        result = tcsetattr(key_fd, when, &settings);
    }
    return result == 0;
}

// The one way back, for the key wait and the handler alike: async-signal-safe
// and a no-op once done.  All signals are held, SIGTTOU because a job may always
// restore a terminal it changed, even once the shell has taken it back.
void restore_terminal(int when)
{
    if (in_key_mode != 0) {
        sigset_t all;
        sigfillset(&all);
        sigset_t before;
        sigprocmask(SIG_SETMASK, &all, &before);
        set_terminal(original, when);
        in_key_mode = 0;
        sigprocmask(SIG_SETMASK, &before, nullptr);
    }
}

// Reset to SIG_DFL on entry (SA_RESETHAND): the signal sent here takes its default action once let through.
void on_caught_signal(int signal_number)
{
    const int saved_errno = errno;
    restore_terminal(TCSANOW);
    kill(getpid(), signal_number);
    errno = saved_errno;
}

// A full mask, so that no handler runs inside another; a signal the parent ignores stays ignored.
void set_handlers(void (*handler)(int))
{
    for (const int signal_number : caught_signals) {
        struct sigaction action {};
        sigaction(signal_number, nullptr, &action);
        if (action.sa_handler != SIG_IGN) {
            action.sa_handler = handler;
            sigfillset(&action.sa_mask);
            action.sa_flags = SA_RESTART | SA_RESETHAND;
            sigaction(signal_number, &action, nullptr);
        }
    }
}

// Waits with the signals let through, for what the handler left to their default
// action, and so that a job stopped here by SIGTTOU can be killed; then reads the
// settings in the foreground, afresh after a stop (they may have been changed).
// Leaves the signals held: none can come between the change and the flag.
bool enter_key_mode(int when)
{
    sigprocmask(SIG_SETMASK, &usual_mask, nullptr);
    while (tcdrain(key_fd) != 0 && errno == EINTR) {
    }
    sigset_t held;
    sigfillset(&held);
    sigdelset(&held, SIGTTOU);
    sigdelset(&held, SIGTTIN);
    sigprocmask(SIG_SETMASK, &held, nullptr);
    set_handlers(on_caught_signal);
    if (in_key_mode == 0 && tcgetattr(key_fd, &original) != 0) {
        return false;
    }
    termios key_settings = original;
    key_settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    key_settings.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    key_settings.c_cc[VMIN] = 1;
    key_settings.c_cc[VTIME] = 0;
    if (!set_terminal(key_settings, when)) {
        return false;
    }
    in_key_mode = 1;
    return true;
}

// With input from a file or a pipe the key comes from the user's terminal,
// out of a closed standard stream's place, so that output meant for a closed
// stdout cannot reach it.
int open_key_terminal()
{
    if (isatty(STDIN_FILENO) != 0) {
        return STDIN_FILENO;
    }
    const int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0 || terminal > STDERR_FILENO) {
        return terminal;
    }
    const int moved = fcntl(terminal, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(terminal);
    return moved;
}

// The handler ends ppoll with EINTR, the terminal restored; key mode is then set again.
int next_key_byte(void* /*context*/, int timeout_ms)
{
    const timespec timeout{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
    for (;;) {
        pollfd ready{key_fd, POLLIN, 0};
        const int polled = ppoll(&ready, 1, timeout_ms < 0 ? nullptr : &timeout, &usual_mask);
        unsigned char byte = 0;
        const ssize_t got = polled > 0 ? read(key_fd, &byte, 1) : -1;
        if (got == 1) {
            return byte;
        }
        if (polled == 0 || got == 0) {
            return no_byte;  // none in time, or the terminal hung up
        }
        if (errno == EINTR) {
            if (!enter_key_mode(TCSANOW)) {
                return no_byte;
            }
        } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return no_byte;  // EAGAIN: left non-blocking, and the byte went elsewhere
        }
    }
}

}  // namespace

void console_prepare_key()
{
    key_fd = open_key_terminal();
    sigprocmask(SIG_SETMASK, nullptr, &usual_mask);
    // TCSAFLUSH drops the keys typed during the dialogue.
    if (key_fd >= 0 && !enter_key_mode(TCSAFLUSH)) {
        set_handlers(SIG_DFL);  // settings that cannot be read or changed: no key either
        if (key_fd != STDIN_FILENO) {
            close(key_fd);
        }
        key_fd = -1;
    }
    sigprocmask(SIG_SETMASK, &usual_mask, nullptr);
}

int console_read_key()
{
    console_flush();
    if (key_fd < 0) {
        return status_without_key();  // nobody can press a key
    }
    key_source source{next_key_byte, nullptr, gb2312_lead_byte};
    // Entered again: a stop while the listing went out leaves the shell's settings.
    const int code = enter_key_mode(TCSANOW) ? decode_key(source, terminal_charset()) : 0;
    // TCSAFLUSH drops the tail of a sequence too slow to be one: nothing spills into the shell.
    restore_terminal(TCSAFLUSH);
    set_handlers(SIG_DFL);
    sigprocmask(SIG_SETMASK, &usual_mask, nullptr);
    return code;
}
