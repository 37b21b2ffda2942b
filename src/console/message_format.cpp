// The one formatter behind every message.  Hand-written so that no locale can
// change a byte of the output.
#include "message_format.h"

namespace {

// Writes the decimal digits of value into the end of digits, returning
// where they start.
char* decimal(std::int16_t value, char (&digits)[8])
{
    char* start = digits + sizeof digits;
    // The magnitude of -32768 does not fit in int16_t; int holds it.
    int magnitude = value < 0 ? -static_cast<int>(value) : value;
    do {
        *--start = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) {
        *--start = '-';
    }
    return start;
}

}  // namespace

std::size_t format_message(const char* format, std::int16_t value, char (&out)[message_capacity])
{
    std::size_t size = 0;
    const auto put = [&](char c) {
        if (size < message_capacity) {
            out[size++] = c;
        }
    };
    for (const char* p = format;; ++p) {
        // The end, a line end and a conversion all lie at or below '%': the
        // bytes above it, every GB2312 byte among them, skip their checks.
        if (static_cast<unsigned char>(*p) <= '%') {
            if (*p == '\0') {
                return size;
            }
            if (p[0] == '%' && p[1] == 'd') {
                char digits[8];
                for (const char* d = decimal(value, digits); d != digits + sizeof digits; ++d) {
                    put(*d);
                }
                ++p;
                continue;
            }
            if (*p == '\n') {
                put('\r');
                put('\n');
                continue;
            }
        }
        put(*p);
    }
}
