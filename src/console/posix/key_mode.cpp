// The final key: read from the terminal in key mode, with the terminal put
// back as it was found on every way out, signals included.
//
// Key mode changes only these termios flags, all restored afterwards:
//   c_lflag: ICANON ECHO ECHONL ISIG IEXTEN  one unechoed byte, Ctrl-C as 3
//   c_iflag: IXON ICRNL INLCR IGNCR ISTRIP   Ctrl-S/Ctrl-Q as keys, Enter as 13
//   c_cc:    VMIN=1 VTIME=0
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

int key_fd = -1;
termios original{};
termios key_settings{};
// Read by the signal handlers: whether the terminal is in key mode now.
volatile std::sig_atomic_t in_key_mode = 0;

constexpr int ending_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE};

void restore_terminal(int when)
{
    tcsetattr(key_fd, when, &original);
}

// What the signal does from now on; no other signal is blocked meanwhile.
void set_action(int signal_number, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

// Puts the terminal back, then lets the signal end the process as it would
// have, so the parent sees the same signal.
void on_ending_signal(int signal_number)
{
    if (in_key_mode != 0) {
        restore_terminal(TCSANOW);
    }
    set_action(signal_number, SIG_DFL);
    // Blocked while this handler runs; delivered as soon as it returns.
    kill(getpid(), signal_number);
}

// Stops with the terminal as the shell expects it, and takes key mode up
// again when continued: the key is still awaited.
void on_stop_signal(int /*signal_number*/)
{
    const int saved_errno = errno;
    if (in_key_mode != 0) {
        restore_terminal(TCSANOW);
    }
    set_action(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    kill(getpid(), SIGTSTP);
    // Here once continued.
    set_action(SIGTSTP, on_stop_signal);
    if (in_key_mode != 0) {
        tcsetattr(key_fd, TCSANOW, &key_settings);
    }
    errno = saved_errno;
}

// After a stop the handler above could not see (SIGSTOP).
void on_continue(int /*signal_number*/)
{
    const int saved_errno = errno;
    if (in_key_mode != 0) {
        tcsetattr(key_fd, TCSANOW, &key_settings);
    }
    errno = saved_errno;
}

// A signal that the parent set to be ignored stays ignored.
void catch_signal(int signal_number, void (*handler)(int))
{
    struct sigaction previous {};
    if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
        return;
    }
    set_action(signal_number, handler);
}

int open_key_terminal()
{
    if (isatty(STDIN_FILENO) != 0) {
        return STDIN_FILENO;
    }
    // Standard input is a file or a pipe: the key comes from the terminal
    // the user sits at, if there is one.
    const int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0 || terminal > STDERR_FILENO) {
        return terminal;
    }
    // It took the place of a closed standard stream; moved out of it, so that
    // output meant for a closed stdout cannot reach the terminal.
    const int moved = fcntl(terminal, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(terminal);
    return moved;
}

int next_key_byte(void* /*context*/, int timeout_ms)
{
    for (;;) {
        pollfd ready{key_fd, POLLIN, 0};
        const int polled = poll(&ready, 1, timeout_ms);
        if (polled == 0) {
            return no_byte;
        }
        if (polled > 0) {
            unsigned char byte = 0;
            const ssize_t got = read(key_fd, &byte, 1);
            if (got == 1) {
                return byte;
            }
            if (got == 0 || errno != EINTR) {
                return no_byte;  // the terminal hung up
            }
        } else if (errno != EINTR) {
            return no_byte;
        }
    }
}

}  // namespace

void console_prepare_key()
{
    key_fd = open_key_terminal();
    if (key_fd < 0 || tcgetattr(key_fd, &original) != 0) {
        return;
    }
    key_settings = original;
    key_settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    key_settings.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    key_settings.c_cc[VMIN] = 1;
    key_settings.c_cc[VTIME] = 0;

    // The flag goes up before the change, so a signal in between restores
    // what is, harmlessly, still the original.
    in_key_mode = 1;
    for (const int signal_number : ending_signals) {
        catch_signal(signal_number, on_ending_signal);
    }
    catch_signal(SIGTSTP, on_stop_signal);
    catch_signal(SIGCONT, on_continue);
    // TCSAFLUSH drops the keys typed during the dialogue.
    if (tcsetattr(key_fd, TCSAFLUSH, &key_settings) != 0) {
        in_key_mode = 0;  // a terminal that keeps its settings gets no wait
    }
}

int console_read_key()
{
    console_flush();
    if (in_key_mode == 0) {
        return 0;  // nobody can press a key
    }
    key_source source{next_key_byte, nullptr, gb2312_lead_byte};
    const int code = decode_key(source, terminal_charset());
    // Held off meanwhile, so that a continue cannot bring key mode back
    // between the restore and the flag going down.
    sigset_t handled;
    sigemptyset(&handled);
    for (const int signal_number : ending_signals) {
        sigaddset(&handled, signal_number);
    }
    sigaddset(&handled, SIGTSTP);
    sigaddset(&handled, SIGCONT);
    sigset_t before;
    sigprocmask(SIG_BLOCK, &handled, &before);
    // TCSAFLUSH also drops any tail of a sequence too slow to be read as
    // one, so that nothing of the key spills into the shell.
    restore_terminal(TCSAFLUSH);
    in_key_mode = 0;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return code;
}
