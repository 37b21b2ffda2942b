// Key decoding; the sequences it knows, and what it skips, are listed in the
// header.
#include "key_decoder.h"

namespace {

constexpr int escape = 0x1B;
constexpr int longest_sequence = 32;

// What one run of bytes was: a key with its code, or something the terminal
// sent of its own accord.
struct decoded {
    bool is_key;
    int code;
};

constexpr decoded key(int code)
{
    return {true, code};
}

constexpr decoded not_a_key{false, 0};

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

// The numbers of a CSI's parameters, as in "97:65;5:1": up to three fields
// split by ';', each of up to three parts split by ':'; -1 where absent.
struct parameters {
    int number[3][3] = {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}};
};

parameters parse_parameters(const char* text, int size)
{
    parameters parsed;
    int field = 0;
    int part = 0;
    for (int i = 0; i < size && field < 3; ++i) {
        const char c = text[i];
        if (c == ';') {
            ++field;
            part = 0;
        } else if (c == ':') {
            ++part;
        } else if (c >= '0' && c <= '9' && part < 3) {
            int& n = parsed.number[field][part];
            n = n < 0 ? 0 : n;
            n = n > 0x10FFFF ? n : n * 10 + (c - '0');
        }
    }
    return parsed;
}

// The kitty protocol's modifier bits (the field's value less one).
constexpr int shift_bit = 1;
constexpr int alt_bit = 2;
constexpr int ctrl_bit = 4;
constexpr int meta_bit = 32;
constexpr int caps_lock_bit = 64;

// Its codes for Caps Lock, Scroll Lock and Num Lock, and for the modifier
// keys themselves (left and right Shift to ISO level 5 shift): pressed
// alone they send nothing on a plain terminal.
bool is_modifier_or_lock(int code)
{
    return (code >= 57358 && code <= 57360) || (code >= 57441 && code <= 57454);
}

// The first byte of the GB2312 form of a Unicode character; 0 for none.
int lead_byte_of(key_source& source, int code_point)
{
    if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
        return 0;
    }
    unsigned char utf8[4];
    std::size_t size = 0;
    if (code_point < 0x800) {
        utf8[size++] = static_cast<unsigned char>(0xC0 | (code_point >> 6));
    } else if (code_point < 0x10000) {
        utf8[size++] = static_cast<unsigned char>(0xE0 | (code_point >> 12));
        utf8[size++] = static_cast<unsigned char>(0x80 | ((code_point >> 6) & 0x3F));
    } else {
        utf8[size++] = static_cast<unsigned char>(0xF0 | (code_point >> 18));
        utf8[size++] = static_cast<unsigned char>(0x80 | ((code_point >> 12) & 0x3F));
        utf8[size++] = static_cast<unsigned char>(0x80 | ((code_point >> 6) & 0x3F));
    }
    utf8[size++] = static_cast<unsigned char>(0x80 | (code_point & 0x3F));
    return source.gb2312_lead_byte(utf8, size);
}

// ESC [ code : shifted ; modifiers u: what a plain terminal sends for the
// same key.  Alt gives 0, as ESC and a key does; Ctrl makes a control code
// of what has one.
decoded kitty_key(key_source& source, const parameters& p)
{
    int code = p.number[0][0];
    const int shifted = p.number[0][1];
    const int modifiers = p.number[1][0] > 0 ? p.number[1][0] - 1 : 0;
    if (code < 0 || is_modifier_or_lock(code)) {
        return code < 0 ? key(0) : not_a_key;
    }
    if ((modifiers & (alt_bit | meta_bit)) != 0) {
        return key(0);
    }
    const bool letter = code >= 'a' && code <= 'z';
    if ((modifiers & ctrl_bit) != 0) {
        if (code >= 0x40 && code <= 0x7E) {
            return key(code & 0x1F);
        }
        if (code == ' ') {
            return key(0);
        }
        if (code == '?') {
            return key(0x7F);
        }
    } else if ((modifiers & shift_bit) != 0 && shifted > 0) {
        code = shifted;
    } else if ((modifiers & (shift_bit | caps_lock_bit)) != 0 && letter) {
        code -= 'a' - 'A';
    }
    if (code < 0x80) {
        return key(code);
    }
    if (code >= 0xE000 && code <= 0xF8FF) {
        return key(0);  // the protocol's own codes for keys with no character: F13, the keypad...
    }
    return key(lead_byte_of(source, code));
}

// What follows ESC [.  A sequence cut short is a key all the same, one
// without a code of its own.
decoded control_sequence(key_source& source)
{
    int c = next(source, sequence_gap_ms);
    if (c == '[') {
        next(source, sequence_gap_ms);
        return key(0);
    }
    if (c == 'M') {  // X10 mouse: a button and two positions, each one raw byte
        for (int i = 0; i < 3; ++i) {
            next(source, sequence_gap_ms);
        }
        return not_a_key;
    }
    if (c == 'I' || c == 'O') {
        return not_a_key;
    }
    const bool private_marker = c >= '<' && c <= '?';
    char text[longest_sequence];
    int size = 0;
    // Parameters and intermediates run up to a final byte, 0x40 to 0x7E.
    for (int count = 0; c != no_byte && (c < 0x40 || c > 0x7E) && count < longest_sequence; ++count) {
        if (c >= 0x30 && c <= 0x3F) {
            text[size++] = static_cast<char>(c);
        }
        c = next(source, sequence_gap_ms);
    }
    if (c < 0x40 || c > 0x7E) {
        return key(0);
    }
    if (private_marker) {
        return not_a_key;
    }
    const parameters p = parse_parameters(text, size);
    if (p.number[1][1] == 3) {
        return not_a_key;  // a release
    }
    const int first = p.number[0][0];
    if (c == '~' && (first == 200 || first == 201) && p.number[1][0] < 0) {
        return not_a_key;
    }
    return c == 'u' ? kitty_key(source, p) : key(0);
}

// What follows an ESC that has company.
decoded escape_sequence(key_source& source, charset_kind charset, int introducer)
{
    if (introducer == '[') {
        return control_sequence(source);
    }
    if (introducer == 'O') {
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
            escape_sequence(source, charset, c);
        }
    } else if (introducer >= 0x80) {
        multibyte_character(source, charset, introducer);
    }
    return key(0);
}

decoded one_key(key_source& source, charset_kind charset, int first)
{
    if (first == escape) {
        const int introducer = next(source, lone_escape_ms);
        return introducer == no_byte ? key(escape) : escape_sequence(source, charset, introducer);
    }
    return key(first >= 0x80 ? multibyte_character(source, charset, first) : first);
}

}  // namespace

int decode_key(key_source& source, charset_kind charset)
{
    for (;;) {
        const int first = next(source, wait_forever);
        if (first == no_byte) {
            return 0;
        }
        const decoded d = one_key(source, charset, first);
        if (d.is_key) {
            return d.code;
        }
    }
}
