// Key decoding; the sequences it knows are listed in the header.
#include "key_decoder.h"

namespace {

constexpr int escape = 0x1B;
constexpr int longest_sequence = 32;

int next(key_source& source, int timeout_ms)
{
    return source.next(source.context, timeout_ms);
}

// How many bytes follow a UTF-8 lead byte; 0 for a byte that leads nothing.
int utf8_continuations(int lead)
{
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 1;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 2;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 3;
    }
    return 0;
}

// Reads the rest of a character that starts with lead; returns its code.
int multibyte_character(key_source& source, charset_kind charset, int lead)
{
    if (charset == charset_kind::utf8) {
        const int count = utf8_continuations(lead);
        if (count == 0) {
            return lead;
        }
        unsigned char bytes[4] = {static_cast<unsigned char>(lead)};
        for (int i = 1; i <= count; ++i) {
            const int c = next(source, sequence_gap_ms);
            if (c == no_byte) {
                return 0;
            }
            bytes[i] = static_cast<unsigned char>(c);
        }
        return source.gb2312_lead_byte(bytes, static_cast<std::size_t>(count) + 1);
    }
    if (charset == charset_kind::gb2312 && lead >= 0x81 && lead <= 0xFE) {
        const int second = next(source, sequence_gap_ms);
        // GB18030 writes some characters in four bytes, with a digit second.
        if (second >= '0' && second <= '9') {
            next(source, sequence_gap_ms);
            next(source, sequence_gap_ms);
        }
    }
    return lead;
}

// Consumes what follows an ESC that has company.
void rest_of_sequence(key_source& source, charset_kind charset, int introducer)
{
    if (introducer == '[') {
        int c = next(source, sequence_gap_ms);
        if (c == '[') {
            next(source, sequence_gap_ms);
            return;
        }
        // Parameters and intermediates run up to a final byte, 0x40 to 0x7E.
        for (int count = 0; c != no_byte && (c < 0x40 || c > 0x7E) && count < longest_sequence; ++count) {
            c = next(source, sequence_gap_ms);
        }
    } else if (introducer == 'O') {
        // A modifier may come before the final letter: ESC O 2 P is Shift-F1
        // on some terminals.
        int c = next(source, sequence_gap_ms);
        for (int count = 0; c >= '0' && c <= ';' && count < longest_sequence; ++count) {
            c = next(source, sequence_gap_ms);
        }
    } else if (introducer == escape) {
        // Alt with a key that sends a sequence: ESC ESC [ A and the like.
        const int c = next(source, sequence_gap_ms);
        if (c == '[' || c == 'O') {
            rest_of_sequence(source, charset, c);
        }
    } else if (introducer >= 0x80) {
        multibyte_character(source, charset, introducer);
    }
}

}  // namespace

int decode_key(key_source& source, charset_kind charset)
{
    const int first = next(source, wait_forever);
    if (first == no_byte) {
        return 0;
    }
    if (first == escape) {
        const int introducer = next(source, lone_escape_ms);
        if (introducer == no_byte) {
            return escape;
        }
        rest_of_sequence(source, charset, introducer);
        return 0;
    }
    if (first >= 0x80) {
        return multibyte_character(source, charset, first);
    }
    return first;
}
