// Key decoding from scripted bytes and silences: the code of each key, and
// exactly how many bytes of the input it takes.
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "support/test_helpers.h"

namespace {

// A silence of ms milliseconds in a script, between two bytes.
constexpr int quiet(int ms)
{
    // A script item below zero is a silence, so bytes and pauses share one list of ints: quiet(60)
    // is stored as -60. ms must be above zero, because 0 would read as a NUL byte.
    return -ms;
}

// What the terminal sends: bytes (0 to 255) and silences, in order.
struct scripted_terminal {
    std::vector<int> script;
    // Index of the next item. It stays on a silence until a wait outlasts it.
    std::size_t position = 0;
    // How much of the silence at position earlier waits have used up; back to 0 once that silence
    // is passed.
    int silence_spent_ms = 0;
    // Counts bytes only, so the silences in a script never add to a case's taken.
    std::size_t bytes_taken = 0;
    int forever_waits = 0;
};

// Plays the script without a clock: time passes only by the timeouts the caller is ready to spend.
// With quiet(60) next, a wait of 50 ms uses 50 of it and gives no_byte; a second wait of 50 ms
// finds 10 left, passes the silence and returns the byte behind it.
int scripted_next(void* context, int timeout_ms)
{
    // The context must be the address of a scripted_terminal, as the test below sets it in its
    // key_source.
    auto& terminal = *static_cast<scripted_terminal*>(context);
    if (timeout_ms == wait_forever) {
        ++terminal.forever_waits;
    }
    while (terminal.position < terminal.script.size()) {
        const int item = terminal.script[terminal.position];
        if (item >= 0) {
            ++terminal.position;
            ++terminal.bytes_taken;
            return item;
        }
        const int silence_left = -item - terminal.silence_spent_ms;
        // A silence exactly as long as the timeout counts as a timeout. An unbounded wait is kept
        // out of the comparison, since wait_forever is a marker and not a length of time, and it
        // passes any silence.
        if (timeout_ms != wait_forever && silence_left >= timeout_ms) {
            terminal.silence_spent_ms += timeout_ms;
            return no_byte;
        }
        // The silence ends within this wait, so the loop goes on to the item behind it. The
        // timeout is not shortened by the part already spent, which is why a pause belongs in the
        // script as one silence and not as two in a row.
        ++terminal.position;
        terminal.silence_spent_ms = 0;
    }
    return no_byte;  // nothing more is ever typed
}

constexpr int esc = 0x1B;

// The platform's converter stands apart from the decoder; this one knows the
// characters below, as iconv would convert them.
int known_gb2312_lead_byte(const unsigned char* utf8, std::size_t size)
{
    // Built with its size, the string needs no null after the bytes, and the comparisons below
    // match only a character of the same length.
    const std::string character(reinterpret_cast<const char*>(utf8), size);
    if (character == "\xE4\xB8\xAD") {  // 中, D6 D0
        return 0xD6;
    }
    // Both letters have the same GB2312 lead byte, and only that byte is returned.
    if (character == "\xC3\xA9" || character == "\xC3\xA1") {  // é, A8 A6; á, A8 A2
        return 0xA8;
    }
    // Zero means that the character has no GB2312 form. The euro sign case (E2 82 AC) comes this
    // way and expects code 0 with all three bytes taken.
    return 0;
}

struct key_case {
    // Also the source of the test's name, through test_name, so two cases need descriptions that
    // give different names.
    const char* what;
    charset_kind charset;
    std::vector<int> sent;
    // 0 stands for a key without a code of its own, such as Up or Alt-x; a double-byte character
    // gives its lead byte.
    int code;
    // Includes the bytes of reports skipped before the key: focus in (3 bytes) and then q make 4.
    // Bytes of a following key stay out: Up, then Down sends 6 and takes 3.
    std::size_t taken;
    int waits_for_a_key = 1;  // one more for each report skipped before the key
};

// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of
// key_case; it makes a failure show the description.
void PrintTo(const key_case& c, std::ostream* out)
{
    *out << c.what;
}

class KeyDecoder : public testing::TestWithParam<key_case> {};

TEST_P(KeyDecoder, GivesTheCodeAndTakesTheWholeKey)
{
    const key_case& c = GetParam();
    // Only the script is given; the position and the counters start from their defaults, so no
    // case sees what another has used.
    scripted_terminal terminal{c.sent};
    // The source keeps the address of terminal, so the counters read below are those the decoder's
    // own calls have changed.
    key_source source{scripted_next, &terminal, known_gb2312_lead_byte};
    EXPECT_EQ(decode_key(source, c.charset), c.code);
    // Catches both errors: a byte left behind would turn up as a false key, and one too many would
    // be lost from the next key.
    EXPECT_EQ(terminal.bytes_taken, c.taken);
    // Only the wait for the key itself may be unbounded; a key that stops
    // half-way must not leave the program waiting for the rest of it.
    EXPECT_EQ(terminal.forever_waits, c.waits_for_a_key);
}

// Here E4 B8 AD is one key: three bytes taken, code D6 from the converter.
constexpr auto utf8 = charset_kind::utf8;
// Here a character takes two bytes (D6 D0) or four (81 30 81 30), and its code is the first of
// them.
constexpr auto gb = charset_kind::gb2312;
// Here each high byte is a key by itself: of E4 B8 AD only E4 is taken.
constexpr auto other = charset_kind::other;

// The silences fix the time limits from both sides. After Esc, 40 ms still joins the bytes into
// one key and 60 ms does not; inside a sequence 30 ms joins and 150 ms does not. A changed timeout
// in the decoder has to stay between these. In the kitty cases the digits spell a code point in
// decimal: 20013 is U+4E2D, which the converter turns into D6, and 99 with modifier 5 is Ctrl-C,
// code 3.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyDecoder,
    testing::Values(
        key_case{"a letter", utf8, {'a'}, 'a', 1}, key_case{"Enter sends CR", utf8, {'\r'}, 13, 1},
        key_case{"Ctrl-C", utf8, {3}, 3, 1}, key_case{"Backspace sends DEL", utf8, {0x7F}, 0x7F, 1},
        key_case{"a letter, then another key", utf8, {'a', 'b'}, 'a', 1},

        key_case{"lone Esc", utf8, {esc}, 27, 1},
        key_case{"Esc, then a letter 60 ms later", utf8, {esc, quiet(60), 'x'}, 27, 1},
        key_case{"Esc, then [A 40 ms later, is one key", utf8, {esc, quiet(40), '[', 'A'}, 0, 3},
        key_case{"Alt-x", utf8, {esc, 'x'}, 0, 2}, key_case{"Esc twice at once (Alt-Esc)", utf8, {esc, esc}, 0, 2},

        key_case{"Up", utf8, {esc, '[', 'A'}, 0, 3}, key_case{"F1 as SS3", utf8, {esc, 'O', 'P'}, 0, 3},
        key_case{"F5", utf8, {esc, '[', '1', '5', '~'}, 0, 5}, key_case{"Delete", utf8, {esc, '[', '3', '~'}, 0, 4},
        key_case{"Shift-Up", utf8, {esc, '[', '1', ';', '2', 'A'}, 0, 6},
        key_case{"Ctrl-F5", utf8, {esc, '[', '1', '5', ';', '5', '~'}, 0, 7},
        key_case{"F1 on the Linux console", utf8, {esc, '[', '[', 'A'}, 0, 4},
        key_case{"Shift-F1 as SS3 with a modifier", utf8, {esc, 'O', '2', 'P'}, 0, 4},
        key_case{"Shift-F1 as SS3 with two parameters", utf8, {esc, 'O', '1', ';', '2', 'P'}, 0, 6},
        key_case{"Alt-O", utf8, {esc, 'O'}, 0, 2}, key_case{"Alt-Up", utf8, {esc, esc, '[', 'A'}, 0, 4},
        key_case{"Alt-F1", utf8, {esc, esc, 'O', 'P'}, 0, 4},
        key_case{"Up, then Down", utf8, {esc, '[', 'A', esc, '[', 'B'}, 0, 3},
        key_case{"F5 in bytes 30 ms apart", utf8, {esc, '[', quiet(30), '1', quiet(30), '5', quiet(30), '~'}, 0, 5},
        key_case{"F5 whose end comes too late to belong", utf8, {esc, '[', '1', quiet(150), '5', '~'}, 0, 3},

        key_case{"a Chinese character in UTF-8", utf8, {0xE4, 0xB8, 0xAD}, 0xD6, 3},
        key_case{"a pinyin letter in UTF-8", utf8, {0xC3, 0xA9}, 0xA8, 2},
        key_case{"a UTF-8 character in bytes 30 ms apart", utf8, {0xE4, quiet(30), 0xB8, quiet(30), 0xAD}, 0xD6, 3},
        key_case{"a UTF-8 character, then a letter", utf8, {0xE4, 0xB8, 0xAD, 'a'}, 0xD6, 3},
        key_case{"a UTF-8 character GB2312 lacks", utf8, {0xE2, 0x82, 0xAC}, 0, 3},
        key_case{"a four-byte UTF-8 character", utf8, {0xF0, 0x9F, 0x98, 0x80}, 0, 4},
        key_case{"a UTF-8 character cut short", utf8, {0xE4, 0xB8}, 0, 2},
        key_case{"Alt with a UTF-8 character", utf8, {esc, 0xE4, 0xB8, 0xAD}, 0, 4},

        key_case{"a GB2312 character on a GB terminal", gb, {0xD6, 0xD0}, 0xD6, 2},
        key_case{"a four-byte GB18030 character", gb, {0x81, 0x30, 0x81, 0x30}, 0x81, 4},
        key_case{"a letter on a GB terminal", gb, {'a'}, 'a', 1},
        key_case{"Up on a GB terminal", gb, {esc, '[', 'A'}, 0, 3},

        key_case{"a high byte on a single-byte terminal", other, {0xE4, 0xB8, 0xAD}, 0xE4, 1},
        key_case{"Esc on a single-byte terminal", other, {esc}, 27, 1},

        // What the terminal sends of its own accord is no key: the wait goes on.
        key_case{"an identity answer, then a key", utf8, {esc, '[', '?', '6', '4', ';', '1', 'c', 'q'}, 'q', 9, 2},
        key_case{"a second identity answer", utf8, {esc, '[', '>', '4', '1', ';', '3', '2', '0', 'c', 'q'}, 'q', 11, 2},
        key_case{"focus in, then a key", utf8, {esc, '[', 'I', 'q'}, 'q', 4, 2},
        key_case{"focus out, then Esc", utf8, {esc, '[', 'O', esc}, 27, 4, 2},
        key_case{"an X10 mouse report with high bytes", utf8, {esc, '[', 'M', ' ', 0xE4, 0xB8, 'q'}, 'q', 7, 2},
        key_case{"an SGR mouse press and release",
                 utf8,
                 {esc, '[', '<', '0', ';', '5', ';', '9', 'M', esc, '[', '<', '0', ';', '5', ';', '9', 'm', 'q'},
                 'q',
                 19,
                 3},
        key_case{"a bracketed paste: its first character",
                 utf8,
                 {esc, '[', '2', '0', '0', '~', 'h', 'i', esc, '[', '2', '0', '1', '~'},
                 'h',
                 7,
                 2},
        key_case{"a paste's end bracket alone", utf8, {esc, '[', '2', '0', '1', '~', '\r'}, 13, 7, 2},
        key_case{"a report cut short is a key", utf8, {esc, '[', '?', '6', quiet(150), 'c'}, 0, 4},

        // The kitty keyboard protocol: the code a plain terminal sends.
        key_case{"kitty Esc", utf8, {esc, '[', '2', '7', 'u'}, 27, 5},
        key_case{"kitty Ctrl-C", utf8, {esc, '[', '9', '9', ';', '5', 'u'}, 3, 7},
        key_case{"kitty a", utf8, {esc, '[', '9', '7', 'u'}, 'a', 5},
        key_case{"kitty Enter", utf8, {esc, '[', '1', '3', 'u'}, 13, 5},
        key_case{
            "kitty Shift-a with its shifted code", utf8, {esc, '[', '9', '7', ':', '6', '5', ';', '2', 'u'}, 'A', 10},
        key_case{"kitty Shift-a without it", utf8, {esc, '[', '9', '7', ';', '2', 'u'}, 'A', 7},
        key_case{"kitty Alt-a", utf8, {esc, '[', '9', '7', ';', '3', 'u'}, 0, 7},
        key_case{"kitty Ctrl-[", utf8, {esc, '[', '9', '1', ';', '5', 'u'}, 27, 7},
        key_case{"kitty a pressed, as an event", utf8, {esc, '[', '9', '7', ';', '1', ':', '1', 'u'}, 'a', 9},
        key_case{"kitty a held, repeating", utf8, {esc, '[', '9', '7', ';', '1', ':', '2', 'u'}, 'a', 9},
        key_case{"kitty release of a, then b", utf8, {esc, '[', '9', '7', ';', '1', ':', '3', 'u', 'b'}, 'b', 10, 2},
        key_case{"kitty release of Up, then b", utf8, {esc, '[', '1', ';', '1', ':', '3', 'A', 'b'}, 'b', 9, 2},
        key_case{
            "kitty Shift alone, then b", utf8, {esc, '[', '5', '7', '4', '4', '1', ';', '2', 'u', 'b'}, 'b', 11, 2},
        key_case{"kitty Caps Lock alone, then b", utf8, {esc, '[', '5', '7', '3', '5', '8', 'u', 'b'}, 'b', 9, 2},
        key_case{"kitty F13, a key without a character", utf8, {esc, '[', '5', '7', '3', '7', '6', 'u'}, 0, 8},
        key_case{"kitty a Chinese character", utf8, {esc, '[', '2', '0', '0', '1', '3', 'u'}, 0xD6, 8},
        key_case{"kitty on a GB terminal too", gb, {esc, '[', '2', '3', '3', 'u'}, 0xA8, 6},

        // Alt sent as the eighth bit: Alt-a arrives as the letter U+00E1, a
        // key with its own code on a UTF-8 terminal.
        key_case{"Alt-a as the eighth bit", utf8, {0xC3, 0xA1}, 0xA8, 2}),
    [](const testing::TestParamInfo<key_case>& info) { return test_name(info.param.what); });

}  // namespace
