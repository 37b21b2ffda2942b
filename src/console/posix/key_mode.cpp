// The final key: read from the terminal in key mode, and the terminal put
// back as it was found, with whatever the user changed meanwhile, on every
// way out.  Why it is built this way, and what trials measured of it:
// docs/design/key-wait.md.
//
// Key mode changes only these termios flags, all restored afterwards:
//   c_lflag: ICANON ECHO ECHONL ISIG IEXTEN  one unechoed byte, Ctrl-C as 3
//   c_iflag: IXON ICRNL INLCR IGNCR ISTRIP   Ctrl-S/Ctrl-Q as keys, Enter as 13
//   c_cc:    VMIN=1 VTIME=0                  on a descriptor of bst's own (non-blocking, so
//                                            its own read never waits): a shell or a pager
//                                            reading beside it waits for a byte as usual
//            VMIN=0 VTIME=0                  only on standard input itself, which bst
//                                            shares with the shell and must not make
//                                            non-blocking
//
// What holds from begin_key_wait to the end of wait_for_key:
// - Every signal bst catches is held but inside the one wait, wait_for_wake
//   (a ppoll or a pselect, for the key or for time to pass): a handler runs
//   only there, and for SIGTTOU alone inside a change of the settings or a
//   drain, where the kernel sends it from the background instead.
// - A handler only records its signal and the order it came in; the flow
//   acts on what was recorded each time the wait returns.
// - Every read and change of the settings, every flush and every stop of
//   bst's own is the flow's.
// - in_key_mode is up while bst holds the terminal in key mode, ours over
//   found; it goes up only in the foreground, once the settings read back
//   are key mode, and comes down in put_back, or when a continue finds a
//   shell's own settings on the terminal.
// - put_back writes found only over ours exactly: settings anybody else
//   set since are theirs.
// - found is what bst found plus what was changed since: a continue that
//   finds a key mode other than ours carries the difference into found.
// - The foreground is looked at on every wake, and at least every 100 ms:
//   bst gives the terminal back when it has lost it, and takes it up again
//   when it is in the foreground once more.
// - Typed input is dropped only while bst is in the foreground with ours on
//   the terminal: only then was it typed for bst.
#include <fcntl.h>
#include <poll.h>
#include <sys/select.h>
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

// One past the highest signal number; POSIX.1-2008 names no such bound, but
// every C library here has NSIG.  A number past the system's own is refused
// by sigaction, and left alone.
#ifdef NSIG
constexpr int signal_limit = NSIG;
#else
constexpr int signal_limit = 65;
#endif

// Not caught: the program's own faults (their default, or a sanitizer's
// handler), the two that cannot be, and those whose default is to ignore.
// glibc refuses 32 and 33, which it keeps for itself.
constexpr int left_alone[] = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGTRAP, SIGSYS,
                              SIGABRT, SIGKILL, SIGSTOP, SIGCHLD, SIGURG,  SIGWINCH};
// Faults are never held: a fault while held ends the program past any handler.
constexpr int never_held[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};

constexpr long look_every_ms = 100;
#ifdef BST_WAIT_PSELECT
constexpr bool wait_tells_hang_up = false;
#else
constexpr bool wait_tells_hang_up = true;
#endif
// A paste behind the key is read and dropped until the input is quiet this
// long, for at most drain_cap_ms.
constexpr long paste_quiet_ms = 50;
constexpr long drain_cap_ms = 3000;

constexpr tcflag_t key_mode_lflags = ICANON | ECHO | ECHONL | ISIG | IEXTEN;
constexpr tcflag_t key_mode_iflags = IXON | ICRNL | INLCR | IGNCR | ISTRIP;

int key_fd = -1;
termios found{};  // what is put back
termios ours{};   // key mode, as the terminal took it
bool in_key_mode = false;
bool terminal_gone = false;  // hung up, orphaned in the background, or keeps its settings
sigset_t usual_mask;         // as the program came: what the wait lets in
sigset_t all_signals;        // held everywhere else
struct sigaction actions_found[signal_limit];
bool caught[signal_limit];

// Written by the handlers alone, which every signal held keeps from running
// inside one another; read and cleared by the flow with every signal held.
volatile std::sig_atomic_t arrivals = 0;
volatile std::sig_atomic_t arrived_at[signal_limit];  // 0, or the arrival's number
// Continues taken by the flow while held, each a sign of a stop it did not see.
unsigned long continues_taken = 0;

void record(int signal_number)
{
    arrivals = arrivals + 1;
    arrived_at[signal_number] = arrivals;
}

bool is_stop(int signal_number)
{
    return signal_number == SIGTSTP || signal_number == SIGTTIN || signal_number == SIGTTOU;
}

long now_ms()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000 + now.tv_nsec / 1'000'000;
}

// A terminal with no job control on it (not the controlling one) has no
// foreground group to wait for.
bool in_foreground()
{
    const pid_t foreground = tcgetpgrp(key_fd);
    return foreground < 0 || foreground == getpgrp();
}

bool same_settings(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b);
}

bool terminal_has_our_settings()
{
    termios now{};
    return tcgetattr(key_fd, &now) == 0 && same_settings(now, ours);
}

// A key mode at all: the flags it clears clear, its VMIN and VTIME.  A shell
// that put its own settings back has canonical mode or ISIG on.
bool looks_like_key_mode(const termios& settings)
{
    return (settings.c_lflag & key_mode_lflags) == 0 && (settings.c_iflag & key_mode_iflags) == 0 &&
           settings.c_cc[VMIN] == ours.c_cc[VMIN] && settings.c_cc[VTIME] == ours.c_cc[VTIME];
}

termios key_mode_over(const termios& settings)
{
    termios key = settings;
    key.c_lflag &= ~key_mode_lflags;
    key.c_iflag &= ~key_mode_iflags;
    key.c_cc[VMIN] = key_fd == STDIN_FILENO ? 0 : 1;
    key.c_cc[VTIME] = 0;
    return key;
}

// What differs between now and ours was changed by somebody else while bst
// held the terminal: it goes into found, to be put back with the rest.
void carry_over(const termios& now)
{
    const auto merge = [](tcflag_t& into, tcflag_t was, tcflag_t is) {
        into = (into & ~(was ^ is)) | (is & (was ^ is));
    };
    merge(found.c_iflag, ours.c_iflag, now.c_iflag);
    merge(found.c_oflag, ours.c_oflag, now.c_oflag);
    merge(found.c_cflag, ours.c_cflag, now.c_cflag);
    merge(found.c_lflag, ours.c_lflag, now.c_lflag);
    for (std::size_t i = 0; i < NCCS; ++i) {
        if (now.c_cc[i] != ours.c_cc[i]) {
            found.c_cc[i] = now.c_cc[i];
        }
    }
    if (cfgetispeed(&now) != cfgetispeed(&ours)) {
        cfsetispeed(&found, cfgetispeed(&now));
    }
    if (cfgetospeed(&now) != cfgetospeed(&ours)) {
        cfsetospeed(&found, cfgetospeed(&now));
    }
    ours = now;
}

// After a continue: bst may have been stopped (SIGSTOP, which no handler
// sees) and the settings changed meanwhile.  A key mode with other fields
// is the user's change, carried over; settings that are no key mode are a
// shell's own, which key mode is taken up from again.
void take_up_changes()
{
    termios now{};
    if (!in_key_mode || tcgetattr(key_fd, &now) != 0 || same_settings(now, ours)) {
        return;
    }
    if (looks_like_key_mode(now)) {
        carry_over(now);
    } else {
        in_key_mode = false;
    }
}

// A continue that is held now came after the last look at the settings:
// taken here, so that what it may have changed is looked at first.
bool took_held_continue()
{
    sigset_t pending;
    if (sigpending(&pending) != 0 || sigismember(&pending, SIGCONT) != 1) {
        return false;
    }
    sigset_t just_continue;
    sigemptyset(&just_continue);
    sigaddset(&just_continue, SIGCONT);
    int taken = 0;
    sigwait(&just_continue, &taken);
    continues_taken = continues_taken + 1;
    return true;
}

// The one way out of key mode.  The settings first, then what was typed for
// bst, if asked and it was for bst.
void put_back(bool drop_typed)
{
    if (took_held_continue()) {
        take_up_changes();
    }
    if (!in_key_mode) {
        return;
    }
    in_key_mode = false;
    if (!terminal_has_our_settings()) {
        return;
    }
    tcsetattr(key_fd, TCSANOW, &found);
    if (drop_typed && in_foreground()) {
        tcflush(key_fd, TCIFLUSH);
    }
}

// A change of the settings, or a drain, with SIGTTOU alone let in: from
// the background the kernel then sends SIGTTOU instead of making it, in one
// step with its own look at the foreground, and the call fails with EINTR
// (the handler records it; the flow stops bst as a background job).  Where
// SIGTTOU is ignored or came held, nothing stops the call.
template <typename Call>
int unless_in_the_background(Call call)
{
    if (!caught[SIGTTOU] || sigismember(&usual_mask, SIGTTOU) == 1) {
        return call();
    }
    sigset_t but_ttou = all_signals;
    sigdelset(&but_ttou, SIGTTOU);
    sigprocmask(SIG_SETMASK, &but_ttou, nullptr);
    const int result = call();
    const int call_error = errno;
    sigprocmask(SIG_SETMASK, &all_signals, nullptr);
    errno = call_error;
    return result;
}

// In the foreground only, from the settings as they are now.  A terminal
// that took the change but kept its settings can give no key: gone, with
// the settings as they were.  A continue taken during the change means bst
// was stopped inside it: what it finds then is the truth.  Once in key
// mode, what was typed before is dropped (typed in the old mode, for the
// dialogue).
void enter_key_mode()
{
    termios now{};
    for (;;) {
        do {
            if (tcgetattr(key_fd, &found) != 0) {
                terminal_gone = true;
                return;
            }
        } while (took_held_continue());
        ours = key_mode_over(found);
        if (unless_in_the_background([] { return tcsetattr(key_fd, TCSANOW, &ours); }) != 0) {
            terminal_gone = errno != EINTR;
            return;
        }
        const bool stopped_meanwhile = took_held_continue();
        if (tcgetattr(key_fd, &now) != 0) {
            terminal_gone = true;
            return;
        }
        if (!stopped_meanwhile || same_settings(now, ours)) {
            break;
        }
        if (looks_like_key_mode(now)) {
            carry_over(now);
            break;
        }
        // A shell's own settings, put back while bst was stopped: key mode is
        // taken up over them.
    }
    if (!looks_like_key_mode(now)) {
        if (!same_settings(now, found)) {
            tcsetattr(key_fd, TCSANOW, &found);
        }
        // Unless the shell took the terminal meanwhile and set its own.
        terminal_gone = in_foreground();
        return;
    }
    ours = now;
    in_key_mode = true;
    if (!in_foreground()) {
        put_back(false);
        return;
    }
    tcflush(key_fd, TCIFLUSH);
}

// Lets the one pending signal held here take its default action: the
// process ends, or stops until continued.
void take_default_action(int signal_number)
{
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigaction(signal_number, &plain, nullptr);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    sigprocmask(SIG_BLOCK, &just_this, nullptr);
    struct sigaction recording {};
    recording.sa_handler = record;
    sigfillset(&recording.sa_mask);
    sigaction(signal_number, &recording, nullptr);
}

// A background job that wants the terminal stops as one: a drain from the
// background has the kernel send SIGTTOU to the group.  A group that no
// shell can continue (orphaned) gets EIO instead: no key.  Where nothing
// stops it, bst waits in the background, looking now and then.
void stop_as_a_background_job()
{
    if (unless_in_the_background([] { return tcdrain(key_fd); }) != 0 && errno == EIO && !in_foreground()) {
        terminal_gone = true;
    }
}

// What arrived since the flow last looked: an ending signal ends bst, the
// terminal put back first; a stop that no continue came after stops it; a
// continue has the settings looked at.
void act_on_signals()
{
    int latest_stop = 0;
    for (int signal_number = 1; signal_number < signal_limit; ++signal_number) {
        if (arrived_at[signal_number] == 0 || signal_number == SIGCONT) {
            continue;
        }
        if (!is_stop(signal_number)) {
            put_back(true);
            kill(getpid(), signal_number);
            take_default_action(signal_number);
            continue;
        }
        if (latest_stop == 0 || arrived_at[signal_number] > arrived_at[latest_stop]) {
            latest_stop = signal_number;
        }
    }
    const bool continued_after = latest_stop != 0 && arrived_at[SIGCONT] > arrived_at[latest_stop];
    const bool continued = arrived_at[SIGCONT] != 0;
    for (int signal_number = 1; signal_number < signal_limit; ++signal_number) {
        arrived_at[signal_number] = 0;
    }
    if (latest_stop != 0 && !continued_after) {
        const unsigned long continues_before = continues_taken;
        const pid_t self = getpid();
        put_back(true);
        // A continue that came while this stop was handled cancels it, as it
        // would the stop of a process with no handler.  One that lands between
        // the last look and the kill is dropped by it: the lost continue.
        if (!took_held_continue() && continues_taken == continues_before) {
            kill(self, latest_stop);
            take_default_action(latest_stop);
        }
        return;  // key mode is taken up afresh
    }
    if (continued) {
        take_up_changes();
    }
}

// Key mode held exactly while bst is in the foreground.  False once no key
// can come.
bool hold_terminal_while_foreground()
{
    if (terminal_gone) {
        return false;
    }
    if (!in_foreground()) {
        put_back(false);
        stop_as_a_background_job();
    } else if (!in_key_mode) {
        enter_key_mode();
    }
    return !terminal_gone;
}

// The one wait: every signal let in as the program came, for at most
// timeout_ms, on the key terminal while in key mode, or for time alone.
// Returns the count of ready descriptors, with the events in ready: ppoll
// where the C library has it, pselect (readable only) elsewhere.
int wait_for_wake(pollfd& ready, long timeout_ms)
{
    const timespec timeout{timeout_ms / 1000, (timeout_ms % 1000) * 1'000'000L};
    ready = {in_key_mode ? key_fd : -1, POLLIN, 0};
#ifdef BST_WAIT_PSELECT
    fd_set readable;
    FD_ZERO(&readable);
    if (ready.fd >= 0) {
        FD_SET(ready.fd, &readable);
    }
    const int count = pselect(ready.fd + 1, &readable, nullptr, nullptr, &timeout, &usual_mask);
    if (count > 0 && FD_ISSET(ready.fd, &readable)) {
        ready.revents = POLLIN;
    }
    return count;
#else
    return ppoll(&ready, 1, &timeout, &usual_mask);
#endif
}

// Some of the bytes typed for bst, up to size: the count; 0 when none came
// within timeout_ms (wait_forever: none such), counted from the call, however
// often the wait was woken; -1 when no key can come any more.
int read_key_bytes(unsigned char* buffer, std::size_t size, int timeout_ms)
{
    const long deadline = timeout_ms == wait_forever ? -1 : now_ms() + timeout_ms;
    for (;;) {
        act_on_signals();
        if (!hold_terminal_while_foreground()) {
            return -1;
        }
        const long left = deadline < 0 ? look_every_ms : std::max(0L, deadline - now_ms());
        pollfd ready{};
        const int polled = wait_for_wake(ready, std::min(left, look_every_ms));
        if (polled < 0 && errno != EINTR) {
            terminal_gone = true;
            return -1;
        }
        // A byte that comes after the foreground was lost is the shell's.
        if (polled > 0 && in_key_mode && in_foreground()) {
            const ssize_t got = read(key_fd, buffer, size);
            if (got > 0) {
                return static_cast<int>(got);
            }
            // Nothing: another reader took it, the foreground was lost just
            // now (EIO), or the terminal hung up: an end of input on bst's own
            // descriptor, which otherwise says EAGAIN, and on standard input
            // too where the wait cannot tell a hang-up (pselect), lest it
            // be woken for nothing on and on.
            if ((ready.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 ||
                (got == 0 && (key_fd != STDIN_FILENO || !wait_tells_hang_up)) ||
                (got < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK && in_foreground())) {
                terminal_gone = true;
                return -1;
            }
        }
        if (polled == 0 && deadline >= 0 && now_ms() >= deadline) {
            return 0;
        }
    }
}

int next_key_byte(void* /*context*/, int timeout_ms)
{
    unsigned char byte = 0;
    return read_key_bytes(&byte, 1, timeout_ms) == 1 ? byte : no_byte;
}

// A paste behind the key is typed for bst as much as the key: dropped until
// the input has been quiet a moment.  A key alone, nothing behind it, ends
// the wait at once.
void drop_what_follows()
{
    unsigned char buffer[4096];
    if (read_key_bytes(buffer, sizeof buffer, 0) <= 0) {
        return;
    }
    const long until = now_ms() + drain_cap_ms;
    for (long left = drain_cap_ms; left > 0; left = until - now_ms()) {
        if (read_key_bytes(buffer, sizeof buffer, static_cast<int>(std::min(left, paste_quiet_ms))) <= 0) {
            return;
        }
    }
}

// Set at the start, put back at the end: while the key is awaited, each
// caught signal is recorded, and the flow then does what its default would.
// A signal the parent ignores stays ignored, but SIGCONT, which continues the
// process anyway.
void catch_signals()
{
    struct sigaction recording {};
    recording.sa_handler = record;
    sigfillset(&recording.sa_mask);
    for (int signal_number = 1; signal_number < signal_limit; ++signal_number) {
        arrived_at[signal_number] = 0;
        caught[signal_number] =
            std::find(std::begin(left_alone), std::end(left_alone), signal_number) == std::end(left_alone) &&
            sigaction(signal_number, nullptr, &actions_found[signal_number]) == 0 &&
            (actions_found[signal_number].sa_handler != SIG_IGN || signal_number == SIGCONT) &&
            sigaction(signal_number, &recording, nullptr) == 0;
    }
}

// The console as it was found: the handlers, the descriptor, the mask (any
// signal still held then takes the action it had before).
void end_key_wait()
{
    for (int signal_number = 1; signal_number < signal_limit; ++signal_number) {
        if (caught[signal_number]) {
            sigaction(signal_number, &actions_found[signal_number], nullptr);
            caught[signal_number] = false;
        }
    }
    if (key_fd != STDIN_FILENO) {
        close(key_fd);
    }
    key_fd = -1;
    sigprocmask(SIG_SETMASK, &usual_mask, nullptr);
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

}  // namespace

// Returns with every signal held, key mode on: the listing that goes out
// next is answered by the key, whatever signal comes meanwhile waiting for
// the wait.
bool begin_key_wait()
{
    key_fd = open_key_terminal();
    if (key_fd < 0) {
        return false;  // no terminal: no signal is caught, the mask stays as it came
    }
    sigprocmask(SIG_SETMASK, nullptr, &usual_mask);
    sigfillset(&all_signals);
    for (const int fault : never_held) {
        sigdelset(&all_signals, fault);
    }
    sigprocmask(SIG_SETMASK, &all_signals, nullptr);
    terminal_gone = false;
    in_key_mode = false;
    catch_signals();
    // As a background job, bst waits here for the foreground.
    while (!in_key_mode && !terminal_gone) {
        act_on_signals();
        if (hold_terminal_while_foreground() && !in_key_mode) {
            pollfd ready{};
            wait_for_wake(ready, look_every_ms);
        }
    }
    if (terminal_gone) {
        end_key_wait();
        return false;
    }
    return true;
}

int wait_for_key()
{
    key_source source{next_key_byte, nullptr, gb2312_lead_byte};
    const int code = decode_key(source, terminal_charset());
    if (!terminal_gone) {
        drop_what_follows();
    }
    put_back(true);
    end_key_wait();
    return code;
}
