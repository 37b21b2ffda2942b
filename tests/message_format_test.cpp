// The message formatter: the bytes each format and value give, and that a
// message too long for the buffer stops at its end.
#include "console/message_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>

#include "support/test_helpers.h"

namespace {

struct format_case {
    const char* what;
    // Handed over through c_str(), so a null byte inside it would end the format early.
    std::string format;
    std::int16_t value;
    // A line feed in the format appears here as CR LF: "K=%d\n" with 30 gives the six bytes K=30,
    // CR, LF.
    std::string bytes;
};

void PrintTo(const format_case& c, std::ostream* out)
{
    *out << c.what;
}

class FormatMessage : public testing::TestWithParam<format_case> {};

TEST_P(FormatMessage, WritesTheBytes)
{
    const format_case& c = GetParam();
    char out[message_capacity];
    const std::size_t size = format_message(c.format.c_str(), c.value, out);
    // The buffer starts uninitialised, so only the returned size tells where the message ends; no
    // terminating null is relied on.
    EXPECT_EQ(std::string(out, size), c.bytes);
}

// A value is given even where the format has no %d, and must then leave no trace. In the GB2312
// case the expected bytes are split into separate literals because a hex escape takes in every hex
// digit after it: "\xEB11" would be one escape.
INSTANTIATE_TEST_SUITE_P(Messages, FormatMessage,
                         testing::Values(format_case{"text alone", "K:", 5, "K:"}, format_case{"zero", "%d", 0, "0"},
                                         format_case{"a positive value", "K=%d\n", 30, "K=30\r\n"},
                                         format_case{"a negative value", "%d  ", -25536, "-25536  "},
                                         format_case{"the largest value", "%d", 32767, "32767"},
                                         format_case{"the smallest value", "%d", -32768, "-32768"},
                                         format_case{"a line end alone", "\n", 0, "\r\n"},
                                         format_case{"line ends on both sides", "\n:\n", 0, "\r\n:\r\n"},
                                         format_case{"a percent sign without d", "100% %x", 1, "100% %x"},
                                         format_case{"a percent sign at the end", "%", 1, "%"},
                                         format_case{"ASCII below the percent sign", "!\"#$ \t\x01", 1, "!\"#$ \t\x01"},
                                         format_case{"GB2312 bytes around the value", "\xC7\xEB%d\xB8\xF6", 11,
                                                     "\xC7\xEB"
                                                     "11"
                                                     "\xB8\xF6"},
                                         format_case{"empty", "", 1, ""}),
                         [](const testing::TestParamInfo<format_case>& info) { return test_name(info.param.what); });

// The buffer sits between two guards, which must keep their bytes.
struct guarded_buffer {
    // Char arrays need no padding, so the guards touch the message on both sides and a single byte
    // written outside it shows.
    char before[16];
    char message[message_capacity];
    char after[16];
};

TEST(FormatMessageLimit, StopsAtTheBufferEnd)
{
    // The x's leave room for one byte, while the line end needs two, so the limit falls in the
    // middle of a CR LF pair.
    const std::string long_format = std::string(message_capacity - 1, 'x') + "\n%d";
    guarded_buffer buffer{};
    std::fill(std::begin(buffer.before), std::end(buffer.before), '#');
    // The formatter has no reason to write '#' here: its output is made of x, CR, LF, a minus sign
    // and digits. Any stray byte therefore changes a guard.
    std::fill(std::begin(buffer.after), std::end(buffer.after), '#');

    const std::size_t size = format_message(long_format.c_str(), -32768, buffer.message);

    // The size equals the whole capacity, so no place is kept for a terminating null.
    EXPECT_EQ(size, message_capacity);
    // The CR of the line end fits; its LF and the value do not.
    EXPECT_EQ(std::string(buffer.message, size), std::string(message_capacity - 1, 'x') + "\r");
    EXPECT_EQ(std::string(buffer.before, sizeof buffer.before), std::string(16, '#'));
    EXPECT_EQ(std::string(buffer.after, sizeof buffer.after), std::string(16, '#'));
}

}  // namespace
