// The number read: what each input stores, and what it leaves unread for the
// next read.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/decimal_reader.h"

namespace {

// Stands for "nothing was stored": no input below stores it.
constexpr std::int16_t untouched = 1234;

text_stream whole(const std::string& input)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(input.data());
    return text_stream{bytes, bytes + input.size(), false, nullptr};
}

// The stream points into input, which must outlive it.
text_stream whole(const std::string&& input) = delete;

std::string unread(text_stream& stream)
{
    std::string rest;
    for (int c = text_peek(stream); c != end_of_text; c = text_peek(stream)) {
        rest += static_cast<char>(c);
        text_skip(stream);
    }
    return rest;
}

struct read_case {
    std::string input;
    read_outcome outcome;
    std::int16_t value;  // what the variable holds afterwards
    std::string rest;    // what the next read starts from
};

void PrintTo(const read_case& c, std::ostream* out)
{
    *out << testing::PrintToString(c.input);
}

class ReadOne : public testing::TestWithParam<read_case> {};

TEST_P(ReadOne, StoresAndLeavesUnread)
{
    const read_case& c = GetParam();
    text_stream stream = whole(c.input);
    std::int16_t value = untouched;
    EXPECT_EQ(read_decimal(stream, value), c.outcome);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(unread(stream), c.rest);
}

using enum read_outcome;

INSTANTIATE_TEST_SUITE_P(Numbers, ReadOne,
                         testing::Values(read_case{"42", stored, 42, ""}, read_case{"-7 8", stored, -7, " 8"},
                                         read_case{"+7", stored, 7, ""}, read_case{"007", stored, 7, ""},
                                         read_case{"0x10", stored, 0, "x10"}, read_case{"12abc", stored, 12, "abc"},
                                         read_case{"32767", stored, 32767, ""},
                                         read_case{"-32768", stored, -32768, ""}));

// Only the low 16 bits of the 32-bit magnitude are kept.
INSTANTIATE_TEST_SUITE_P(WrapAround, ReadOne,
                         testing::Values(read_case{"32768", stored, -32768, ""}, read_case{"40000", stored, -25536, ""},
                                         read_case{"65535", stored, -1, ""}, read_case{"65536", stored, 0, ""},
                                         read_case{"-40000", stored, 25536, ""}, read_case{"-65535", stored, 1, ""},
                                         read_case{"4294967295", stored, -1, ""},
                                         read_case{"-4294967295", stored, 1, ""}));

// The digit that overflows 32 bits is taken; the digits after it are not.
INSTANTIATE_TEST_SUITE_P(
    Overflow, ReadOne,
    testing::Values(read_case{"4294967296", stored, -1, ""}, read_case{"42949672951", stored, -1, ""},
                    read_case{"429496729612", stored, -1, "12"}, read_case{"99999999999", stored, -1, "9"},
                    read_case{"-4294967296", stored, 0, ""}, read_case{"-429496729612 3", stored, 0, "12 3"},
                    read_case{"00000000000000000042", stored, 42, ""}));

INSTANTIATE_TEST_SUITE_P(WhiteSpace, ReadOne,
                         testing::Values(read_case{" \t\n\v\f\r 42", stored, 42, ""},
                                         read_case{"\n\n\n5\n", stored, 5, "\n"},
                                         // GB2312 full-width space and digit one are not ASCII.
                                         read_case{"\xA1\xA1"
                                                   "5",
                                                   no_digit, untouched,
                                                   "\xA1\xA1"
                                                   "5"},
                                         read_case{"\xA3\xB1", no_digit, untouched, "\xA3\xB1"}));

// A read with no digit stores nothing; the stopper stays, a sign does not.
INSTANTIATE_TEST_SUITE_P(
    NoDigit, ReadOne,
    testing::Values(read_case{"abc", no_digit, untouched, "abc"}, read_case{"  x1", no_digit, untouched, "x1"},
                    read_case{"-abc", no_digit, untouched, "abc"}, read_case{"- 5", no_digit, untouched, " 5"},
                    read_case{"+-5", no_digit, untouched, "-5"}, read_case{"\x80", no_digit, untouched, "\x80"}));

// A carriage return is white space: it ends a number and is skipped before
// one, so CR-only and CR LF line ends both read as line ends.
INSTANTIATE_TEST_SUITE_P(CarriageReturn, ReadOne,
                         testing::Values(read_case{"5\r0", stored, 5, "\r0"}, read_case{"\r\r7", stored, 7, ""},
                                         read_case{"-\r5", no_digit, untouched, "\r5"},
                                         read_case{"\r\n12\r\n", stored, 12, "\r\n"},
                                         read_case{"50\r30\r", stored, 50, "\r30\r"}));

// Ctrl-Z ends everything; so does the end of the bytes.
INSTANTIATE_TEST_SUITE_P(EndOfInput, ReadOne,
                         testing::Values(read_case{"", end_of_input, untouched, ""},
                                         read_case{" \r\n\t", end_of_input, untouched, ""},
                                         read_case{"-", end_of_input, untouched, ""},
                                         read_case{"12\x1A"
                                                   "34",
                                                   stored, 12, ""},
                                         read_case{"\x1A"
                                                   "12",
                                                   end_of_input, untouched, ""},
                                         read_case{" \x1A 12", end_of_input, untouched, ""}));

// Successive reads see what the last one left.
TEST(ReadMany, StopperRepeatsForEveryLaterRead)
{
    const std::string input = "12abc";
    text_stream stream = whole(input);
    std::int16_t value = 0;
    EXPECT_EQ(read_decimal(stream, value), stored);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read_decimal(stream, value), no_digit);
        EXPECT_EQ(value, 12);
    }
}

// The sign is consumed and the white space after it stops the read; the
// next read skips it.  A CR stops it as a space does.
TEST(ReadMany, SignThenWhiteSpaceThenNumber)
{
    for (const std::string input : {"- 5", "-\r5"}) {
        text_stream stream = whole(input);
        std::int16_t value = untouched;
        EXPECT_EQ(read_decimal(stream, value), no_digit) << testing::PrintToString(input);
        EXPECT_EQ(read_decimal(stream, value), stored);
        EXPECT_EQ(value, 5);
        EXPECT_EQ(read_decimal(stream, value), end_of_input);
        EXPECT_EQ(value, 5);
    }
}

// CR-only, CR LF and LF line ends give the same numbers.
TEST(ReadMany, EveryKindOfLineEndSeparatesNumbers)
{
    for (const std::string input : {"50\r30\r-7\r", "50\r\n30\r\n-7\r\n", "50\n30\n-7\n"}) {
        text_stream stream = whole(input);
        std::vector<std::int16_t> values;
        for (std::int16_t value = 0; read_decimal(stream, value) == stored;) {
            values.push_back(value);
        }
        EXPECT_EQ(values, (std::vector<std::int16_t>{50, 30, -7})) << testing::PrintToString(input);
    }
}

// A source that hands out one byte at a time and, like a terminal after
// Ctrl-D, would go on after reporting the end if it were asked again.
// A '|' in the input marks one such end.
struct trickle {
    text_stream stream;  // first: the refill callback finds the rest from it
    const char* input;
    std::size_t size;
    std::size_t given;
    int ends_reported;
    unsigned char byte;
};

bool trickle_refill(text_stream& stream)
{
    // A standard-layout record and its first member share an address.
    auto& source = reinterpret_cast<trickle&>(stream);
    if (source.given == source.size || source.input[source.given] == '|') {
        ++source.ends_reported;
        if (source.given < source.size) {
            ++source.given;  // the end was one moment; more would follow
        }
        return false;
    }
    source.byte = static_cast<unsigned char>(source.input[source.given++]);
    stream.next = &source.byte;
    stream.end = &source.byte + 1;
    return true;
}

trickle make_trickle(const std::string& input)
{
    return trickle{{nullptr, nullptr, false, trickle_refill}, input.data(), input.size(), 0, 0, 0};
}

TEST(ReadMany, ByteAtATimeReadsLikeOneWindow)
{
    const std::string input = " 12\r\n-4294967296789 +x 40000";
    trickle source = make_trickle(input);
    text_stream one_window = whole(input);
    for (int i = 0; i < 6; ++i) {
        std::int16_t from_trickle = untouched;
        std::int16_t from_window = untouched;
        EXPECT_EQ(read_decimal(source.stream, from_trickle), read_decimal(one_window, from_window)) << i;
        EXPECT_EQ(from_trickle, from_window) << i;
    }
}

TEST(ReadMany, EndOfInputIsFinal)
{
    const std::string input = "7|8";
    trickle source = make_trickle(input);
    std::int16_t value = untouched;
    EXPECT_EQ(read_decimal(source.stream, value), stored);
    EXPECT_EQ(read_decimal(source.stream, value), end_of_input);
    EXPECT_EQ(read_decimal(source.stream, value), end_of_input);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(source.ends_reported, 1);
}

}  // namespace
