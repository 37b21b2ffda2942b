// The number read over a text stream; the rules are stated in the header.
#include "decimal_reader.h"

namespace {

constexpr unsigned char end_of_file_mark = 0x1A;

bool is_space(int c)
{
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

bool is_digit(int c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

int text_peek(text_stream& stream)
{
    // A successful refill loops back to test the window again. Once ended is set, neither the
    // window nor refill is touched again.
    while (!stream.ended) {
        if (stream.next == stream.end) {
            if (stream.refill == nullptr || !stream.refill(stream)) {
                stream.ended = true;
            }
            continue;
        }
        const unsigned char c = *stream.next;
        if (c == end_of_file_mark) {
            // next stays on the mark, so console_end_input counts it among the unused bytes.
            stream.ended = true;
        } else {
            return c;
        }
    }
    return end_of_text;
}

void text_skip(text_stream& stream)
{
    // Needs a byte in the window: without a preceding peek that returned one, next could pass end.
    ++stream.next;
}

read_outcome read_decimal(text_stream& stream, std::int16_t& value)
{
    int c = text_peek(stream);
    while (is_space(c)) {
        text_skip(stream);
        c = text_peek(stream);
    }
    // White space is not skipped after the sign, so "- 5" gives no_digit with the space unread.
    const bool negative = c == '-';
    if (c == '-' || c == '+') {
        text_skip(stream);
        c = text_peek(stream);
    }
    if (c == end_of_text) {
        return read_outcome::end_of_input;
    }
    if (!is_digit(c)) {
        return read_outcome::no_digit;
    }
    std::uint32_t magnitude = 0;
    do {
        text_skip(stream);
        const auto digit = static_cast<std::uint32_t>(c - '0');
        // Tests before multiplying, which could wrap: at 429496729 a digit 5 passes, but 6 lowers
        // the limit to 429496728 and overflows.
        if (magnitude > (UINT32_MAX - digit) / 10) {
            value = negative ? 0 : -1;
            return read_outcome::stored;
        }
        magnitude = magnitude * 10 + digit;
        c = text_peek(stream);
    } while (is_digit(c));
    if (negative) {
        // Unsigned negation wraps modulo 2^32: -40000 becomes 4294927296, whose low 16 bits are
        // 25536.
        magnitude = 0U - magnitude;
    }
    // Keeping the low 16 bits is the intended wrap-around: 65535 reads as -1.
    value = static_cast<std::int16_t>(static_cast<std::uint16_t>(magnitude));
    return read_outcome::stored;
}
