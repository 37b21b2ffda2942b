// The Windows streams' own rules for the console: a message that does not
// convert to the console's text is lost, and lost output is an output error
// like a failed write, with its reason; typed text reaches the number read
// with no character but an ASCII one read as part of a number.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "console/backend.h"
#include "console/windows/gb2312.h"

namespace {

TEST(ShowOnConsole, AMessageThatIsNotGb2312IsAnOutputError)
{
    // A lead byte cut off: no console could be shown it.  The conversion
    // fails before anything is written, so no console is needed here.
    EXPECT_FALSE(show_on_console("\xC7", 1));
    // The system's words for it, which differ between Windows and wine; a
    // reason all the same, with no line end of its own.
    const std::string reason = output_error_reason();
    EXPECT_NE(reason, "");
    EXPECT_EQ(reason.find_first_of("\r\n"), std::string::npos) << reason;
}

TEST(ShowOnConsole, AnEmptyMessageIsNoError)
{
    EXPECT_TRUE(show_on_console("", 0));
}

std::string typed_as_bytes(const std::wstring& typed)
{
    unsigned char bytes[64];
    const std::size_t size = typed_to_gbk(typed.data(), typed.size(), bytes, sizeof bytes);
    return {reinterpret_cast<const char*>(bytes), size};
}

TEST(TypedText, KeepsAsciiAndGivesChineseInGb2312)
{
    EXPECT_EQ(typed_as_bytes(L"-12 +7\r\n"), "-12 +7\r\n");
    EXPECT_EQ(typed_as_bytes(L"5\u4E2D"), "5\xD6\xD0");
}

TEST(TypedText, HasNoBestFit)
{
    // Superscripts two (a key of its own on French keyboards), three and
    // one, and the soft hyphen: no 2, 3, 1 or minus sign.  A full-width
    // digit stays GB2312's own character.
    EXPECT_EQ(typed_as_bytes(L"\u00B2\u00B3\u00B9\u00AD"), "????");
    EXPECT_EQ(typed_as_bytes(L"\uFF15"), "\xA3\xB5");
}

// What the number read acts on: a digit, a sign, white space, and 0x1A,
// which ends the input.
bool counts_in_a_number(unsigned char byte)
{
    return (byte >= '0' && byte <= '9') || byte == '+' || byte == '-' || byte == ' ' ||
           (byte >= 0x09 && byte <= 0x0D) || byte == 0x1A;
}

TEST(TypedText, NoCharacterButAnAsciiOneCountsInANumber)
{
    std::ostringstream found;
    for (unsigned unit = 0x80; unit <= 0xFFFF; ++unit) {
        const std::string bytes = typed_as_bytes(std::wstring(1, static_cast<wchar_t>(unit)));
        for (const char byte : bytes) {
            if (counts_in_a_number(static_cast<unsigned char>(byte))) {
                found << " U+" << std::hex << std::uppercase << unit;
                break;
            }
        }
    }
    EXPECT_EQ(found.str(), "") << "typed as a digit, a sign, white space or 0x1A";
}

}  // namespace
