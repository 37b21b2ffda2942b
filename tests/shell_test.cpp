// bst at the prompt of a real interactive shell on a pseudo-terminal, as a
// user runs it there: stopped and continued by the shell's own job control,
// the wrapper around it stopped alone, a setting changed from elsewhere
// while it is stopped, a long paste at the key wait.  dash puts no settings
// back when a job stops and bash puts its own back: either way the shell
// must get the terminal as it had it, and no byte typed for bst may run in
// it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "support/launcher.h"
#include "support/messages.h"
#include "support/test_helpers.h"

namespace {

using namespace std::chrono_literals;

const std::string worked_example_line = "50 30 70 30 20 40 60 80 10 90 70";
const std::string listing_on_screen =
    lf_as_cr_lf(gb2312_as_utf8(texts::heading)) + "10  20  30  40  50  60  70  80  90  ";
const char* const dash = "/bin/dash";
const char* const bash = "/bin/bash";

// The first process under root (root itself excluded) whose command is name,
// or -1.
pid_t descendant_named(pid_t root, const std::string& name)
{
    std::deque<pid_t> left{root};
    while (!left.empty()) {
        const pid_t parent = left.front();
        left.pop_front();
        std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
        for (pid_t child = 0; children >> child;) {
            std::ifstream command("/proc/" + std::to_string(child) + "/comm");
            std::string found;
            if (std::getline(command, found) && found == name) {
                return child;
            }
            left.push_back(child);
        }
    }
    return -1;
}

// The shell at its first prompt, "$ ", in a UTF-8 locale on a dumb terminal.
void start_shell(bst_session& session, const std::vector<std::string>& argv)
{
    std::vector<std::string> environment = utf8_locale;
    environment.insert(environment.end(), {"ENV", "PS1=$ ", "TERM=dumb", "HISTFILE=/dev/null"});
    launch_interactive_shell(session, argv, environment);
    ASSERT_TRUE(wait_for_screen(session, "$ ")) << session.screen;
}

// Runs `echo NUMBERS | bst; echo bst $?` (wrapped in `sh -c` if asked) and
// returns once bst waits for its key; session.program is bst.
void reach_the_key_wait(bst_session& session, bool under_wrapper)
{
    const std::string job = "echo " + worked_example_line + " | " BST_PATH "; echo bst $?";
    type_keys(session, under_wrapper ? "sh -c '" + job + "'\r" : job + "\r");
    ASSERT_TRUE(wait_for_screen(session, listing_on_screen)) << session.screen;
    ASSERT_TRUE(wait_key_mode_set(session));  // bst's pid is not known yet
    session.program = descendant_named(session.shell, "bst");
    ASSERT_GT(session.program, 0);
    if (under_wrapper) {
        session.wrapper = descendant_named(session.shell, "sh");
    }
    ASSERT_TRUE(wait_key_mode(session));
}

// bst's end, as the shell shows its status; nothing else reports it.
void expect_bst_status(bst_session& session, int status)
{
    const bool ended = wait_for_screen(session, "bst " + std::to_string(status));
    session.program_end = process_event{process_event::exited, status, std::chrono::steady_clock::now()};
    session.wrapper_ended = true;
    EXPECT_TRUE(ended) << session.screen;
}

// After fg: dash ran `echo bst $?` already when the job stopped, so the
// status is asked of fg, which gives the job's.
void expect_fg_status(bst_session& session, int status)
{
    const auto until = std::chrono::steady_clock::now() + launch_timeout;
    while (process_state(session.program) != 'Z' && process_state(session.program) != '\0' &&
           std::chrono::steady_clock::now() < until) {
        pass_time(session, 2ms);
    }
    type_keys(session, "echo bst $?\r");
    expect_bst_status(session, status);
}

bool have(const char* shell)
{
    return access(shell, X_OK) == 0;
}

// `sh -c '... | bst; echo'` and the wrapper alone stopped: dash takes the
// terminal and reads its next line.  bst, still running, gives the terminal
// back as dash had it within a fraction of a second, and stops as a
// background job; the line typed then runs in dash.  After `fg` and a line
// typed at once, bst takes the terminal up again, drops that line (typed
// before the key wait, for nobody), and ends by its key.
TEST(Shell, TheWrapperStoppedAloneGivesDashItsTerminalBack)
{
    if (!have(dash)) {
        GTEST_SKIP() << "no " << dash;
    }
    bst_session session;
    ASSERT_NO_FATAL_FAILURE(start_shell(session, {dash, "-i"}));
    ASSERT_NO_FATAL_FAILURE(reach_the_key_wait(session, true));
    const pid_t wrapper = session.wrapper;
    ASSERT_GT(wrapper, 0);

    const auto stopped_at = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(wrapper, SIGTSTP), 0);
    ASSERT_TRUE(wait_settings_as_at_start(session, 500ms))
        << settings_difference(session.settings_at_start, terminal_settings(session));
    const std::chrono::duration<double, std::milli> given_back = std::chrono::steady_clock::now() - stopped_at;
    std::printf("terminal given back %.1f ms after the wrapper stopped\n", given_back.count());
    ASSERT_TRUE(wait_stopped(session, session.program));
    ASSERT_TRUE(wait_for_screen(session, "$ ")) << session.screen;
    type_keys(session, "echo $((6*7))\r");
    ASSERT_TRUE(wait_for_screen(session, "42\r\n")) << "dash did not run the line: " << session.screen;

    type_keys(session, "fg\recho leaked\r");
    ASSERT_TRUE(wait_key_mode(session));
    type_keys(session, "q");
    expect_bst_status(session, 'q');
    EXPECT_EQ(session.screen.find("\nleaked"), std::string::npos) << session.screen;
    EXPECT_EQ(settings_difference(session.settings_at_start, terminal_settings(session)), "");
}

// Under dash, which puts no settings back: bst stopped by SIGSTOP, and while
// it is stopped the user changes settings from elsewhere in a way that keeps
// key mode (`stty -F ... intr ^X -onlcr`).  After fg and the key, the
// terminal has what bst found with the user's change, and key mode is gone.
TEST(Shell, AChangeMadeWhileStoppedUnderDashIsKept)
{
    if (!have(dash)) {
        GTEST_SKIP() << "no " << dash;
    }
    bst_session session;
    ASSERT_NO_FATAL_FAILURE(start_shell(session, {dash, "-i"}));
    ASSERT_NO_FATAL_FAILURE(reach_the_key_wait(session, false));
    ASSERT_EQ(kill(session.program, SIGSTOP), 0);
    ASSERT_TRUE(wait_for_screen(session, "$ ")) << session.screen;
    termios changed = terminal_settings(session);
    changed.c_cc[VINTR] = 0x18;
    changed.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    ASSERT_EQ(tcsetattr(session.slave, TCSANOW, &changed), 0);
    type_keys(session, "fg\n");  // key mode: Enter would be a CR that dash does not take for a line end
    ASSERT_TRUE(wait_key_mode(session));
    type_keys(session, "q");
    expect_fg_status(session, 'q');
    termios expected = session.settings_at_start;
    expected.c_cc[VINTR] = 0x18;
    expected.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    EXPECT_EQ(settings_difference(expected, terminal_settings(session)), "");
}

// Under dash, bst stopped by SIGSTOP and then `bg`: continued in the
// background, it gives dash its terminal back at once (dash would read its
// next line unechoed, Enter as CR) and stops as a background job; fg brings
// it back for its key.
TEST(Shell, BgUnderDashGivesTheTerminalBack)
{
    if (!have(dash)) {
        GTEST_SKIP() << "no " << dash;
    }
    bst_session session;
    ASSERT_NO_FATAL_FAILURE(start_shell(session, {dash, "-i"}));
    ASSERT_NO_FATAL_FAILURE(reach_the_key_wait(session, false));
    ASSERT_EQ(kill(session.program, SIGSTOP), 0);
    ASSERT_TRUE(wait_for_screen(session, "$ ")) << session.screen;
    type_keys(session, "bg\n");
    ASSERT_TRUE(wait_settings_as_at_start(session, 500ms))
        << settings_difference(session.settings_at_start, terminal_settings(session));
    ASSERT_TRUE(wait_stopped(session, session.program));
    type_keys(session, "echo $((6*7))\r");
    ASSERT_TRUE(wait_for_screen(session, "42\r\n")) << "dash did not run the line: " << session.screen;
    type_keys(session, "fg\r");
    ASSERT_TRUE(wait_key_mode(session));
    type_keys(session, "q");
    expect_fg_status(session, 'q');
    EXPECT_EQ(settings_difference(session.settings_at_start, terminal_settings(session)), "");
}

// A paste of 20,000 characters and a command at bst's key wait under bash:
// the paste's first character is the key, and the rest, the command
// included, is dropped: it never runs.
TEST(Shell, APasteAtTheKeyWaitNeverRunsInBash)
{
    if (!have(bash)) {
        GTEST_SKIP() << "no " << bash;
    }
    const std::string ran = "/tmp/bst-shell-test-" + std::to_string(getpid()) + "-RAN";
    unlink(ran.c_str());
    bst_session session;
    ASSERT_NO_FATAL_FAILURE(start_shell(session, {bash, "--norc", "--noprofile", "-i"}));
    ASSERT_NO_FATAL_FAILURE(reach_the_key_wait(session, false));
    const std::string paste = "p" + std::string(20000, 'x') + "\rtouch " + ran + "\r";
    std::size_t sent = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds{5};
    while (sent < paste.size() && std::chrono::steady_clock::now() < until) {
        const ssize_t put = write(session.master, paste.data() + sent, paste.size() - sent);
        sent += put > 0 ? static_cast<std::size_t>(put) : 0;
        pass_time(session, 1ms);
    }
    expect_bst_status(session, 'p');
    type_keys(session, "echo al''ive\r");
    ASSERT_TRUE(wait_for_screen(session, "alive\r\n")) << session.screen;
    struct stat status {};
    EXPECT_NE(stat(ran.c_str(), &status), 0) << "the pasted command ran";
    unlink(ran.c_str());
}

}  // namespace
