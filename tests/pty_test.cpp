// The real program on a pseudo-terminal, used as a person at a terminal uses
// it: prompts read before numbers are typed, the final key pressed, the
// terminal hung up while it waits, and the terminal checked afterwards for
// anything the program left changed or unread.  Signals and job control
// have a table of their own, in job_control_test; a real dash and bash, in
// shell_test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "support/launcher.h"
#include "support/messages.h"
#include "support/test_helpers.h"

namespace {

using namespace std::chrono_literals;

// The program ends each line with CR LF; the terminal's output processing
// (ONLCR) turns that LF into CR LF as well.
const std::string eol = "\r\r\n";

// The program's texts as the terminal shows them in one character set.
struct screen_texts {
    std::string opening;
    std::string prompt;
    std::string found;
    std::string missed;
    std::string heading;
};

screen_texts on_screen(bool in_utf8)
{
    const auto shown = [in_utf8](const std::string& text) {
        return lf_as_cr_lf(in_utf8 ? gb2312_as_utf8(text) : text);
    };
    return {shown(texts::opening), shown(texts::prompt), shown(texts::found), shown(texts::missed),
            shown(texts::heading)};
}

const screen_texts in_utf8 = on_screen(true);
const screen_texts in_gb2312 = on_screen(false);

const std::vector<std::string> worked_example = {"50", "30", "70", "30", "20", "40", "60", "80", "10", "90", "70"};
const std::string worked_example_line = "50 30 70 30 20 40 60 80 10 90 70";
const std::string worked_example_listing = "10  20  30  40  50  60  70  80  90  ";

// The program on the terminal, all three standard descriptors on it.
launch_options under(const std::vector<std::string>& locale)
{
    launch_options options;
    options.terminal = terminal_kind::controlling;
    options.input = stream_kind::terminal;
    options.output = stream_kind::terminal;
    options.errors = stream_kind::terminal;
    options.environment = locale;
    return options;
}

// The whole screen of the worked example, up to the key wait; echoes[i] is
// what the terminal echoed after prompt i, if anything.
std::string worked_example_screen(const screen_texts& texts, const std::vector<std::string>& echoes)
{
    std::string screen = texts.opening;
    std::vector<std::string> seen;
    for (std::size_t turn = 0; turn < worked_example.size(); ++turn) {
        const std::string& number = worked_example[turn];
        const bool found = std::find(seen.begin(), seen.end(), number) != seen.end();
        seen.push_back(number);
        screen += texts.prompt;
        screen += turn < echoes.size() ? echoes[turn] : "";
        screen += found ? texts.found : texts.missed;
        screen += number;
        screen += eol;
    }
    return screen + texts.heading + worked_example_listing;
}

// Starts the program (by default under a UTF-8 locale) and types the worked
// example on one line; returns once the listing is on the screen and the key
// is awaited.
void reach_the_key_wait(bst_session& session, const launch_options& options = under(utf8_locale), const char* what = "")
{
    launch(session, options);
    ASSERT_TRUE(wait_for_screen(session, in_utf8.opening + in_utf8.prompt)) << what << ": " << session.screen;
    type_keys(session, worked_example_line + "\r");
    ASSERT_TRUE(wait_for_screen(session, in_utf8.heading + worked_example_listing)) << what << ": " << session.screen;
}

void expect_end(bst_session& session, process_event::kind_type kind, int value)
{
    const auto end = wait_end(session);
    EXPECT_TRUE(end && end->kind == kind && end->value == value) << describe(end);
}

// Nothing of the key shown, nothing of it left for the shell to read, and the
// terminal's settings as the program found them.
void expect_terminal_as_found(bst_session& session)
{
    EXPECT_EQ(session.screen.substr(session.screen_matched), "") << "written or echoed after the listing";
    EXPECT_EQ(unread_input(session), "");
    EXPECT_EQ(settings_difference(session.settings_at_start, terminal_settings(session)), "");
}

TEST(Terminal, EachPromptShowsBeforeTheNumberIsTyped)
{
    bst_session session;
    launch(session, under(utf8_locale));
    std::vector<std::string> echoes;
    for (const std::string& number : worked_example) {
        ASSERT_TRUE(wait_for_screen(session, in_utf8.prompt))
            << "prompt not shown before the number: " << session.screen;
        type_keys(session, number + "\r");
        echoes.push_back(number + "\r\n");
        ASSERT_TRUE(wait_for_screen(session, number + eol)) << session.screen;
    }
    ASSERT_TRUE(wait_for_screen(session, worked_example_listing));
    EXPECT_EQ(session.screen, worked_example_screen(in_utf8, echoes));
    type_keys(session, "\r");
    expect_end(session, process_event::exited, 13);
    expect_terminal_as_found(session);
}

TEST(Terminal, ElevenNumbersOnOneLineBringTheRestAtOnce)
{
    bst_session session;
    ASSERT_NO_FATAL_FAILURE(reach_the_key_wait(session));
    EXPECT_EQ(session.screen, worked_example_screen(in_utf8, {worked_example_line + "\r\n"}));
    type_keys(session, "q");
    expect_end(session, process_event::exited, 'q');
    expect_terminal_as_found(session);
}

// A key as the terminal sends it: in one write, or in two with a gap.
struct key_case {
    const char* what;
    std::string first;
    std::string second;  // typed 10 ms after first, when not empty
    int exit_status;
};

void PrintTo(const key_case& c, std::ostream* out)
{
    *out << c.what;
}

class TerminalKey : public testing::TestWithParam<key_case> {};

TEST_P(TerminalKey, EndsTheProgramWithItsCode)
{
    const key_case& c = GetParam();
    bst_session session;
    ASSERT_NO_FATAL_FAILURE(reach_the_key_wait(session));
    if (c.second.empty()) {
        type_keys(session, c.first);
    } else {
        type_keys_apart(session, c.first, 10ms, c.second);
    }
    expect_end(session, process_event::exited, c.exit_status);
    expect_terminal_as_found(session);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TerminalKey,
    testing::Values(
        key_case{"Enter", "\r", "", 13}, key_case{"Esc", "\x1B", "", 27}, key_case{"Ctrl-C", "\x03", "", 3},
        key_case{"Ctrl-Z", "\x1A", "", 26}, key_case{"Ctrl-backslash", "\x1C", "", 28},
        key_case{"Ctrl-S", "\x13", "", 19}, key_case{"Ctrl-Q", "\x11", "", 17}, key_case{"Ctrl-D", "\x04", "", 4},
        key_case{"Ctrl-V", "\x16", "", 22}, key_case{"Ctrl-O", "\x0F", "", 15}, key_case{"Ctrl-J", "\n", "", 10},
        key_case{"Backspace", "\x7F", "", 127}, key_case{"a letter", "a", "", 'a'}, key_case{"F1", "\x1BOP", "", 0},
        key_case{"Up", "\x1B[A", "", 0}, key_case{"F5", "\x1B[15~", "", 0}, key_case{"Shift-Up", "\x1B[1;2A", "", 0},
        key_case{"Alt-x", "\x1Bx", "", 0}, key_case{"Up split after Esc", "\x1B", "[A", 0},
        key_case{"F5 split inside", "\x1B[1", "5~", 0}, key_case{"a Chinese character in UTF-8", "中", "", 0xD6},
        key_case{"a UTF-8 character split", "\xE4\xB8", "\xAD", 0xD6},
        // What the terminal sends of its own accord is no key.
        key_case{"an identity answer, then q", "\x1B[?64;1;2c", "q", 'q'},
        key_case{"focus in, then Enter", "\x1B[I", "\r", 13},
        key_case{"an SGR mouse report, then q", "\x1B[<0;12;5M", "q", 'q'},
        key_case{"a bracketed paste", "\x1B[200~hi\x1B[201~", "", 'h'}, key_case{"kitty Esc", "\x1B[27u", "", 27},
        key_case{"kitty Ctrl-C", "\x1B[99;5u", "", 3}, key_case{"kitty release, then q", "\x1B[97;1:3u", "q", 'q'}),
    [](const testing::TestParamInfo<key_case>& info) { return test_name(info.param.what); });

// The wait that tells Esc from the start of a sequence must be short: about
// 50 ms, and never long enough for a person to notice.
TEST(Terminal, EscEndsTheProgramPromptly)
{
    std::vector<double> milliseconds;
    for (int run = 0; run < 5; ++run) {
        bst_session session;
        ASSERT_NO_FATAL_FAILURE(reach_the_key_wait(session));
        const auto pressed = std::chrono::steady_clock::now();
        type_keys(session, "\x1B");
        const auto end = wait_end(session);
        ASSERT_TRUE(end && end->kind == process_event::exited && end->value == 27) << describe(end);
        milliseconds.push_back(std::chrono::duration<double, std::milli>(end->when - pressed).count());
    }
    const auto [fastest, slowest] = std::minmax_element(milliseconds.begin(), milliseconds.end());
    std::printf("Esc to exit: %.1f to %.1f ms over %zu runs\n", *fastest, *slowest, milliseconds.size());
    RecordProperty("esc_to_exit_slowest_ms", static_cast<int>(*slowest));
    // Never before the 50 ms that tell it from a sequence; well under half a
    // second even on a loaded machine.
    EXPECT_GE(*fastest, 45.0);
    EXPECT_LT(*slowest, 500.0);
}

TEST(Terminal, KeysTypedDuringTheDialogueAreNotTheKey)
{
    bst_session session;
    launch(session, under(utf8_locale));
    ASSERT_TRUE(wait_for_screen(session, in_utf8.prompt));
    // Two numbers too many on the last line, and a key already typed after
    // it: the program has all of these before it shows the listing.
    type_keys(session, worked_example_line + " 99 5\rq");
    ASSERT_TRUE(wait_for_screen(session, in_utf8.heading + worked_example_listing)) << session.screen;
    type_keys(session, "k");
    expect_end(session, process_event::exited, 'k');
    expect_terminal_as_found(session);
}

TEST(Terminal, InputFromAFileAndTheKeyFromTheTerminal)
{
    bst_session session;
    launch_options options = under(utf8_locale);
    options.input = stream_kind::file;
    options.input_bytes = worked_example_line + "\n";
    // Typed before the program ran: not the key either.
    options.typed_before_start = "x";
    launch(session, options);
    ASSERT_TRUE(wait_for_screen(session, worked_example_listing)) << session.screen;
    // Nothing is echoed: each prompt is followed by its search message.
    EXPECT_EQ(session.screen, "x" + worked_example_screen(in_utf8, {}));
    type_keys(session, "\r");
    expect_end(session, process_event::exited, 13);
    expect_terminal_as_found(session);
}

TEST(Terminal, NoControllingTerminalMeansNoWait)
{
    bst_session session;
    launch_options options = under(utf8_locale);
    options.input = stream_kind::file;
    options.input_bytes = worked_example_line + "\n";
    options.terminal = terminal_kind::not_controlling;
    launch(session, options);
    expect_end(session, process_event::exited, 0);
    wait_for_screen(session, worked_example_listing, 1s);
    EXPECT_EQ(session.screen, worked_example_screen(in_utf8, {}));
}

// Under C or POSIX the terminal is all but surely a UTF-8 one: ASCII
// cannot show Chinese, and GB2312 bytes would show as garbage there.
TEST(Terminal, ShowsUtf8UnderTheCLocale)
{
    for (const char* plain : {"LANG=C", "LANG=POSIX", "LC_ALL=C"}) {
        bst_session session;
        launch_options options = under({"LC_ALL", "LC_CTYPE", "LANG", plain});
        options.input = stream_kind::file;
        options.input_bytes = worked_example_line + "\n";
        launch(session, options);
        ASSERT_TRUE(wait_for_screen(session, worked_example_listing)) << plain << ": " << session.screen;
        EXPECT_EQ(session.screen, worked_example_screen(in_utf8, {})) << plain;
        // 中 typed there is read as UTF-8 too.
        type_keys(session, "中");
        expect_end(session, process_event::exited, 0xD6);
        expect_terminal_as_found(session);
    }
}

// Asked in a child process: loading a locale leaves glibc allocations that
// the leak checker would blame on the test.
bool locale_installed(const char* name)
{
    const pid_t child = fork();
    if (child == 0) {
        _exit(newlocale(LC_CTYPE_MASK, name, nullptr) != nullptr ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// bst > file at a UTF-8 terminal: the file gets the GB2312 bytes a pipe
// gets, and the key still comes from the terminal.
TEST(Terminal, OutputToAFileStaysGb2312UnderAUtf8Locale)
{
    bst_session session;
    launch_options options = under(utf8_locale);
    options.output = stream_kind::file;
    launch(session, options);
    // No prompt shows; the line waits in the terminal until it is read.
    type_keys(session, worked_example_line + "\r");
    ASSERT_TRUE(wait_key_mode(session));
    type_keys(session, "k");
    expect_end(session, process_event::exited, 'k');
    EXPECT_EQ(output_of(session), read_test_data("worked_example.out"));
    EXPECT_EQ(session.screen, worked_example_line + "\r\n") << "only the echo of the typed line";
    EXPECT_EQ(unread_input(session), "");
    EXPECT_EQ(settings_difference(session.settings_at_start, terminal_settings(session)), "");
}

// Locales under which the terminal gets the GB2312 bytes as they are: a
// GB2312 one, and one whose set cannot hold Chinese, where no message
// converts and each goes out whole as it is.
struct as_it_is_case {
    const char* locale;
    const char* localedef_arguments;  // what installs it, where it is missing
    std::string key;
    int exit_status;
};

void PrintTo(const as_it_is_case& c, std::ostream* out)
{
    *out << c.locale;
}

class TerminalAsItIs : public testing::TestWithParam<as_it_is_case> {};

TEST_P(TerminalAsItIs, GetsTheGb2312Bytes)
{
    const as_it_is_case& c = GetParam();
    if (!locale_installed(c.locale)) {
        GTEST_SKIP() << c.locale << " is not installed (localedef " << c.localedef_arguments << " " << c.locale << ")";
    }
    bst_session session;
    launch_options options = under(locale_named(c.locale));
    options.input = stream_kind::file;
    options.input_bytes = worked_example_line + "\n";
    launch(session, options);
    ASSERT_TRUE(wait_for_screen(session, worked_example_listing)) << session.screen;
    EXPECT_EQ(session.screen, worked_example_screen(in_gb2312, {}));
    type_keys(session, c.key);
    expect_end(session, process_event::exited, c.exit_status);
    expect_terminal_as_found(session);
}

INSTANTIATE_TEST_SUITE_P(Locales, TerminalAsItIs,
                         // 中 typed on a GB2312 terminal: its two bytes are one key.
                         testing::Values(as_it_is_case{gb2312_locale_name, "-i zh_CN -f GB2312", "\xD6\xD0", 0xD6},
                                         as_it_is_case{latin1_locale_name, "-i en_US -f ISO-8859-1", "q", 'q'}),
                         [](const testing::TestParamInfo<as_it_is_case>& info) {
                             return test_name(info.param.locale);
                         });

// The terminal window closed while the key is awaited: the program must not
// wait on for ever, nor spin.  On the controlling terminal the hang-up comes
// as SIGHUP too; on another one (a session without a controlling terminal
// whose input is a terminal) only the terminal itself tells of it, and a
// program that missed it would poll it round and round at once.
TEST(Terminal, EndsPromptlyWhenTheTerminalHangsUp)
{
    for (const terminal_kind terminal : {terminal_kind::controlling, terminal_kind::not_controlling}) {
        const char* what = terminal == terminal_kind::controlling ? "controlling terminal" : "not the controlling one";
        bst_session session;
        launch_options options = under(utf8_locale);
        options.terminal = terminal;
        ASSERT_NO_FATAL_FAILURE(reach_the_key_wait(session, options, what));
        ASSERT_TRUE(wait_key_mode(session)) << what;
        const auto hung_up_at = std::chrono::steady_clock::now();
        hang_up(session);
        const auto end = wait_end(session, 1s);
        ASSERT_TRUE(end) << what << ": still running a second after the hang-up, " << cpu_time(session.program).count()
                         << " ms of CPU time used";
        const std::chrono::duration<double, std::milli> to_end = end->when - hung_up_at;
        std::printf("%s: ended %.1f ms after the hang-up\n", what, to_end.count());
        EXPECT_TRUE((end->kind == process_event::signalled && end->value == SIGHUP) ||
                    (end->kind == process_event::exited && end->value == 0))
            << what << ": " << describe(end);
    }
}

// After `su nobody` the terminal still belongs to the first user, and bst
// cannot open it by its name.  It reads the key through the controlling
// terminal, /dev/tty, instead, or without one through the standard input it
// was given, and key mode says which (VMIN).
TEST(Terminal, AUserWhoCannotOpenTheTerminalByItsNameStillGetsTheKeyWait)
{
    for (const terminal_kind terminal : {terminal_kind::controlling, terminal_kind::not_controlling}) {
        const char* what = terminal == terminal_kind::controlling ? "controlling terminal" : "no controlling terminal";
        bst_session session;
        launch_options options = under(utf8_locale);
        options.terminal = terminal;
        options.environment.emplace_back("LD_PRELOAD=" BST_OTHER_USER);
        launch(session, options);
        ASSERT_EQ(fchmod(session.slave, 0), 0);
        ASSERT_TRUE(wait_for_screen(session, in_utf8.opening + in_utf8.prompt)) << what << ": " << session.screen;
        type_keys(session, worked_example_line + "\r");
        ASSERT_TRUE(wait_for_screen(session, in_utf8.heading + worked_example_listing))
            << what << ": " << session.screen;
        ASSERT_TRUE(wait_key_mode(session)) << what << ": " << describe(session.program_end);
        // Through /dev/tty, a descriptor of its own, a read waits for a byte
        // as usual; through the standard input it shares, none may wait.
        EXPECT_EQ(terminal_settings(session).c_cc[VMIN], terminal == terminal_kind::controlling ? 1 : 0) << what;
        type_keys(session, "q");
        expect_end(session, process_event::exited, 'q');
        expect_terminal_as_found(session);
    }
}

// Standard input a second terminal, not the controlling one, and its name
// closed to bst (run as another user): /dev/tty opens the controlling
// terminal, which is not standard input's, so the key is read from standard
// input itself (VMIN=0, its open file's flags untouched), and the
// controlling terminal is left as it is.
TEST(Terminal, InputFromASecondTerminalThatCannotBeOpenedByName)
{
    bst_session session;
    launch_options options = under(utf8_locale);
    options.input = stream_kind::other_terminal;
    options.environment.emplace_back("LD_PRELOAD=" BST_OTHER_USER);
    launch(session, options);
    termios other_at_start{};
    ASSERT_EQ(tcgetattr(session.other_slave, &other_at_start), 0);
    ASSERT_EQ(fchmod(session.other_slave, 0), 0);
    ASSERT_TRUE(wait_for_screen(session, in_utf8.opening + in_utf8.prompt)) << session.screen;
    const std::string line = worked_example_line + "\r";
    write_fully(session.other_master, line.data(), line.size());
    ASSERT_TRUE(wait_for_screen(session, in_utf8.heading + worked_example_listing)) << session.screen;
    termios other{};
    const auto until = std::chrono::steady_clock::now() + launch_timeout;
    while (tcgetattr(session.other_slave, &other) == 0 && (other.c_lflag & ICANON) != 0 &&
           std::chrono::steady_clock::now() < until) {
        pass_time(session, 2ms);
    }
    ASSERT_EQ(other.c_lflag & ICANON, 0U) << "no key mode on standard input's terminal";
    EXPECT_EQ(other.c_cc[VMIN], 0);
    EXPECT_EQ(settings_difference(session.settings_at_start, terminal_settings(session)), "")
        << "the controlling terminal changed";
    // Past the drop of what was typed before: asleep in its wait.
    const auto in_its_wait = [&] {
        const std::string call = proc_file(session.program, "syscall");
        return call.rfind(std::to_string(SYS_ppoll) + ' ', 0) == 0 ||
               call.rfind(std::to_string(SYS_pselect6) + ' ', 0) == 0;
    };
    while (!in_its_wait() && std::chrono::steady_clock::now() < until) {
        pass_time(session, 1ms);
    }
    write_fully(session.other_master, "q", 1);
    expect_end(session, process_event::exited, 'q');
    ASSERT_EQ(tcgetattr(session.other_slave, &other), 0);
    EXPECT_EQ(settings_difference(other_at_start, other), "");
}

// A paste at the key wait: its first byte is the key, and the rest is
// typed for bst as well, dropped until the input is quiet; none of it
// reaches the shell.
TEST(Terminal, APasteAtTheKeyWaitNeverReachesTheShell)
{
    bst_session session;
    ASSERT_NO_FATAL_FAILURE(reach_the_key_wait(session));
    ASSERT_TRUE(wait_key_mode(session));
    const std::string paste = "p" + std::string(20000, 'x') + "\rtouch RAN\r";
    std::size_t sent = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds{5};
    while (sent < paste.size() && std::chrono::steady_clock::now() < until) {
        const ssize_t put = write(session.master, paste.data() + sent, paste.size() - sent);
        if (put > 0) {
            sent += static_cast<std::size_t>(put);
        }
        pass_time(session, 1ms);
    }
    expect_end(session, process_event::exited, 'p');
    EXPECT_EQ(sent, paste.size());
    expect_terminal_as_found(session);
}

// A terminal whose tcsetattr succeeds but keeps its settings gives no key:
// bst ends at once, without spinning.
TEST(Terminal, ATerminalThatKeepsItsSettingsEndsTheWaitAtOnce)
{
    bst_session session;
    launch_options options = under(utf8_locale);
    options.input = stream_kind::file;
    options.input_bytes = worked_example_line + "\n";
    options.environment.insert(options.environment.end(), {"LD_PRELOAD=" BST_INJECT_SIGNAL, "BST_KEEP_SETTINGS=1"});
    launch(session, options);
    const auto end = wait_end(session, std::chrono::seconds{2});
    ASSERT_TRUE(end && end->kind == process_event::exited && end->value == 0) << describe(end);
}

// The Esc timeout runs from the first byte however often signals wake the
// wait: a continue every 5 ms does not stretch it.
TEST(Terminal, EscEndsPromptlyUnderAStormOfSignals)
{
    bst_session session;
    ASSERT_NO_FATAL_FAILURE(reach_the_key_wait(session));
    ASSERT_TRUE(wait_key_mode(session));
    const auto pressed = std::chrono::steady_clock::now();
    type_keys(session, "\x1B");
    while (!session.program_end && std::chrono::steady_clock::now() < pressed + std::chrono::seconds{2}) {
        kill(session.program, SIGCONT);
        pass_time(session, 5ms);
    }
    const auto end = wait_end(session);
    ASSERT_TRUE(end && end->kind == process_event::exited && end->value == 27) << describe(end);
    const std::chrono::duration<double, std::milli> to_end = end->when - pressed;
    EXPECT_LT(to_end.count(), 400.0);
}

// bst's own descriptor of the terminal is non-blocking; standard input's
// open file, which the shell shares, keeps its flags.
TEST(Terminal, OnlyBstsOwnDescriptorIsNonBlocking)
{
    bst_session session;
    ASSERT_NO_FATAL_FAILURE(reach_the_key_wait(session));
    ASSERT_TRUE(wait_key_mode(session));
    const auto flags_of = [&](int fd) {
        std::ifstream info("/proc/" + std::to_string(session.program) + "/fdinfo/" + std::to_string(fd));
        for (std::string line; std::getline(info, line);) {
            if (line.rfind("flags:", 0) == 0) {
                return std::stol(line.substr(6), nullptr, 8);
            }
        }
        return -1L;
    };
    EXPECT_EQ(flags_of(0) & O_NONBLOCK, 0);
    // bst's own: the descriptor past the standard ones that reaches the same terminal.
    const auto target_of = [&](int fd) {
        std::array<char, 256> target{};
        const std::string link = "/proc/" + std::to_string(session.program) + "/fd/" + std::to_string(fd);
        const ssize_t size = readlink(link.c_str(), target.data(), target.size());
        return std::string(target.data(), size > 0 ? static_cast<std::size_t>(size) : 0);
    };
    long own = -1;
    for (int fd = 3; fd < 64 && own < 0; ++fd) {
        if (target_of(fd) == target_of(0)) {
            own = flags_of(fd);
        }
    }
    EXPECT_NE(own & O_NONBLOCK, 0);
    type_keys(session, "q");
    expect_end(session, process_event::exited, 'q');
}

}  // namespace
