// The Windows key read's own pieces: what each console input record gives,
// and GB2312 through code page 936, checked against the C library's table.
#include "console/windows/key_event.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "console/windows/gb2312.h"
#include "support/messages.h"
#include "support/test_helpers.h"

namespace {

// Console input records are built by hand and passed to key_code_of, whose answer is a byte, 0 for
// a key that has no such byte, or not_a_key for a record that is no key press to report. The
// GB2312 tests then check the lead byte behind those answers, first on chosen characters and then
// over the whole plane, and last the conversion of whole texts to UTF-16. The case tables drive
// the parameterised suites, and each row's description also becomes its test name, so descriptions
// within a suite must stay distinct after test_name has replaced their punctuation.
constexpr DWORD no_modifier = 0;
constexpr DWORD left_alt = LEFT_ALT_PRESSED;
// Windows reports AltGr as right Alt together with left Ctrl. The table expects '@' under this
// pair, but 0 for a letter under left Alt alone.
constexpr DWORD alt_gr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;

// Fields not set here, such as the scan code, stay zero, so a case can depend only on the
// direction, the virtual key, the character and the modifiers.
INPUT_RECORD key(bool down, WORD virtual_key, wchar_t character, DWORD modifiers = no_modifier)
{
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    record.Event.KeyEvent.dwControlKeyState = modifiers;
    return record;
}

INPUT_RECORD press(WORD virtual_key, wchar_t character, DWORD modifiers = no_modifier)
{
    return key(true, virtual_key, character, modifiers);
}

// Releases normally expect not_a_key. The exception is Alt's release carrying a character, which
// is how a character typed as Alt with keypad digits arrives.
INPUT_RECORD release(WORD virtual_key, wchar_t character, DWORD modifiers = no_modifier)
{
    return key(false, virtual_key, character, modifiers);
}

// The event's own data stays zero, so the type alone has to rule the record out.
INPUT_RECORD event_of_type(WORD type)
{
    INPUT_RECORD record{};
    record.EventType = type;
    return record;
}

// code is what key_code_of must return. For a character outside ASCII that is only the first byte
// of its GB2312 form.
struct record_case {
    const char* what;
    INPUT_RECORD record;
    int code;
};

// GoogleTest finds this overload by the argument's type and prints the description in a failure,
// where it would otherwise dump the record's raw bytes.
void PrintTo(const record_case& c, std::ostream* out)
{
    *out << c.what;
}

class KeyEvent : public testing::TestWithParam<record_case> {};

TEST_P(KeyEvent, GivesTheKeyCode)
{
    EXPECT_EQ(key_code_of(GetParam().record), GetParam().code);
}

// Input methods and VK_PACKET send characters with no key of their own.
constexpr WORD no_key = 0;

// U+4E2D is D6 D0 in GB2312, so its row expects 0xD6; U+00E9 is A8 A6, giving 0xA8. ENHANCED_KEY
// separates the arrow keys from the keypad: Alt with the enhanced Up is a key and gives 0, while
// Alt with a plain VK_LEFT is the keypad's 4 with Num Lock off, part of a character still being
// typed, and gives not_a_key.
INSTANTIATE_TEST_SUITE_P(
    Records, KeyEvent,
    testing::Values(
        record_case{"a letter", press('A', L'a'), 'a'}, record_case{"a capital", press('A', L'A', SHIFT_PRESSED), 'A'},
        record_case{"Enter", press(VK_RETURN, L'\r'), 13}, record_case{"Esc", press(VK_ESCAPE, 0x1B), 27},
        // Wine's console on a terminal sends a lone Esc without its character.
        record_case{"Esc with no character", press(VK_ESCAPE, 0), 27},
        record_case{"Ctrl-C", press('C', 3, LEFT_CTRL_PRESSED), 3},
        record_case{"Ctrl-Z", press('Z', 0x1A, RIGHT_CTRL_PRESSED), 26}, record_case{"Backspace", press(VK_BACK, 8), 8},
        record_case{"Tab", press(VK_TAB, L'\t'), 9}, record_case{"Space", press(VK_SPACE, L' '), ' '},

        record_case{"F1", press(VK_F1, 0), 0}, record_case{"F12", press(VK_F12, 0), 0},
        record_case{"Up", press(VK_UP, 0, ENHANCED_KEY), 0},
        record_case{"Delete", press(VK_DELETE, 0, ENHANCED_KEY), 0},
        record_case{"Home on the keypad", press(VK_HOME, 0), 0},
        record_case{"the menu key", press(VK_APPS, 0, ENHANCED_KEY), 0},

        record_case{"a release", release('A', L'a'), not_a_key},
        record_case{"Enter's release", release(VK_RETURN, L'\r'), not_a_key},
        record_case{"Shift", press(VK_SHIFT, 0, SHIFT_PRESSED), not_a_key},
        record_case{"Ctrl", press(VK_CONTROL, 0, LEFT_CTRL_PRESSED), not_a_key},
        record_case{"Alt", press(VK_MENU, 0, left_alt), not_a_key},
        record_case{"the Windows key", press(VK_LWIN, 0, ENHANCED_KEY), not_a_key},
        record_case{"Caps Lock", press(VK_CAPITAL, 0), not_a_key},
        record_case{"Num Lock", press(VK_NUMLOCK, 0, ENHANCED_KEY), not_a_key},
        record_case{"an input method composing", press(VK_PROCESSKEY, 0), not_a_key},

        record_case{"Alt with a letter", press('X', L'x', left_alt), 0},
        record_case{"Alt with Up", press(VK_UP, 0, left_alt | ENHANCED_KEY), 0},
        record_case{"AltGr typing a character", press('Q', L'@', alt_gr), '@'},
        record_case{"Alt with a keypad digit", press(VK_NUMPAD6, 0, left_alt | NUMLOCK_ON), not_a_key},
        record_case{"Alt with a keypad digit, Num Lock off", press(VK_LEFT, 0, left_alt), not_a_key},
        record_case{"Alt released with the character it made", release(VK_MENU, 0xE9), 0xA8},
        record_case{"Alt released with nothing made", release(VK_MENU, 0), not_a_key},

        record_case{"a Chinese character", press(no_key, 0x4E2D), 0xD6},
        record_case{"a Chinese character as a packet", press(VK_PACKET, 0x4E2D), 0xD6},
        record_case{"a GBK character GB2312 lacks", press(no_key, 0x4E02), 0},
        record_case{"a pinyin letter", press('E', 0xE9), 0xA8}, record_case{"the euro sign", press(no_key, 0x20AC), 0},
        record_case{"half of a character outside the BMP", press(no_key, 0xD83D), 0},

        record_case{"a mouse event", event_of_type(MOUSE_EVENT), not_a_key},
        record_case{"a focus event", event_of_type(FOCUS_EVENT), not_a_key},
        record_case{"a window size event", event_of_type(WINDOW_BUFFER_SIZE_EVENT), not_a_key},
        record_case{"a menu event", event_of_type(MENU_EVENT), not_a_key}),
    [](const testing::TestParamInfo<record_case>& info) { return test_name(info.param.what); });

// A lead of 0 means that GB2312 has no such character, even where code page 936 can encode it.
struct lead_case {
    const char* what;
    wchar_t character;
    int lead;
};

void PrintTo(const lead_case& c, std::ostream* out)
{
    *out << c.what;
}

class Gb2312LeadByte : public testing::TestWithParam<lead_case> {};

// The character goes in directly, without an input record, so a failure here points to the GB2312
// lookup and not to the handling of keys.
TEST_P(Gb2312LeadByte, IsGb2312sOwn)
{
    EXPECT_EQ(gb2312_lead_byte_of(GetParam().character), GetParam().lead);
}

// The rows of GB2312, and GBK's additions in and around them.
INSTANTIATE_TEST_SUITE_P(
    Characters, Gb2312LeadByte,
    testing::Values(lead_case{"zhong", 0x4E2D, 0xD6}, lead_case{"the first hanzi", 0x554A, 0xB0},
                    lead_case{"the last hanzi", 0x9F44, 0xF7}, lead_case{"the ideographic full stop", 0x3002, 0xA1},
                    lead_case{"a full-width letter", 0xFF21, 0xA3}, lead_case{"hiragana", 0x3041, 0xA4},
                    lead_case{"Cyrillic", 0x0410, 0xA7}, lead_case{"a box line", 0x2500, 0xA9},
                    lead_case{"the middle dot of code page 936", 0x00B7, 0xA1},
                    lead_case{"the middle dot of GB2312's table", 0x30FB, 0xA1},
                    lead_case{"the em dash of code page 936", 0x2014, 0xA1},
                    lead_case{"the horizontal bar of GB2312's table", 0x2015, 0xA1},
                    lead_case{"a GBK hanzi below GB2312's rows", 0x4E02, 0},
                    lead_case{"a GBK hanzi above them", 0x9F98, 0},
                    lead_case{"a small roman numeral in an empty cell of row 2", 0x2170, 0},
                    lead_case{"a vertical form in an empty cell of row 6", 0xFE35, 0},
                    lead_case{"a pinyin letter in an empty cell of row 8", 0x0251, 0},
                    lead_case{"the GBK zero", 0x3007, 0}, lead_case{"the euro sign", 0x20AC, 0},
                    lead_case{"private use", 0xE000, 0}, lead_case{"private use in an empty cell", 0xE766, 0},
                    lead_case{"a compatibility ideograph", 0xF92C, 0}, lead_case{"a surrogate", 0xDC00, 0},
                    lead_case{"not a character", 0xFFFF, 0}, lead_case{"a C1 control", 0x0080, 0}),
    [](const testing::TestParamInfo<lead_case>& info) { return test_name(info.param.what); });

// Every character of the Basic Multilingual Plane, against the C library's
// GB2312, which the POSIX build uses.  The two cells that have two Unicode
// names give their lead byte under both.
TEST(Gb2312LeadByteTable, MatchesTheCLibrarysGb2312)
{
    // Indexed by UTF-16 code unit, 0 to 0xFFFF. Characters the reference does not list keep 0, the
    // answer expected for whatever GB2312 lacks.
    std::vector<int> expected(0x10000, 0);
    std::ifstream reference(BST_GB2312_REFERENCE);
    ASSERT_TRUE(reference) << "cannot read " << BST_GB2312_REFERENCE;
    std::size_t listed = 0;
    // The count rises only after a line has been parsed and stored, so at the end it equals the
    // number of lines read.
    for (std::string line; std::getline(reference, line); ++listed) {
        std::istringstream fields(line);
        unsigned character = 0;
        unsigned lead = 0;
        // std::hex stays in force on the stream, so it covers both fields: "4E2D D6" reads as
        // 0x4E2D and 0xD6.
        ASSERT_TRUE(fields >> std::hex >> character >> lead) << line;
        // at() throws for a value above 0xFFFF, where plain indexing would write outside the
        // vector.
        expected.at(character) = static_cast<int>(lead);
    }
    EXPECT_EQ(listed, 7445U);  // GB2312's 6763 hanzi and 682 other characters
    // Code page 936 names these two cells U+00B7 and U+2014, where GB2312's table has U+30FB and
    // U+2015. They are added after the count, which covers the reference's lines alone.
    expected[0x00B7] = 0xA1;
    expected[0x2014] = 0xA1;

    int mismatches = 0;
    // ASCII is left out of the comparison. The counter is wider than Windows' 16-bit wchar_t,
    // which would wrap from 0xFFFF to 0 and never end the loop.
    for (unsigned character = 0x80; character <= 0xFFFF; ++character) {
        const int lead = gb2312_lead_byte_of(static_cast<wchar_t>(character));
        // The increment runs only on a difference, so every mismatch is counted but only the first
        // 20 are described.
        if (lead != expected[character] && ++mismatches <= 20) {
            ADD_FAILURE() << "U+" << std::hex << std::uppercase << character << ": lead byte " << lead << ", not "
                          << expected[character];
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(Gb2312ToUtf16, ConvertsTheMessages)
{
    wchar_t out[32];
    // The 14 bytes, five hanzi of two bytes and four ASCII characters, become 9 UTF-16 units. The
    // string compared is built from the returned length, so the test needs no terminator in out.
    const std::size_t length = gb2312_to_utf16(texts::opening.data(), texts::opening.size(), out, 32);
    EXPECT_EQ(std::wstring(out, length), L"\u8BF7\u8F93\u516511\u4E2A\u6570\r\n");  // 请输入11个数
}

// Failure is all or nothing: ten letters for eight places give 0, not the first eight. Empty input
// gives 0 as well, so the length alone does not tell it from a failure.
TEST(Gb2312ToUtf16, GivesNothingForWhatIsNotGb2312)
{
    wchar_t out[8];
    EXPECT_EQ(gb2312_to_utf16("\xC7", 1, out, 8), 0U);  // a lead byte cut off
    EXPECT_EQ(gb2312_to_utf16("", 0, out, 8), 0U);
    EXPECT_EQ(gb2312_to_utf16("abcdefghij", 10, out, 8), 0U);  // no room
}

}  // namespace
