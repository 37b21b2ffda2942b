// Turns the bytes that a terminal sends for one key press into the key's
// code, 0 to 255, consuming every byte of that key.
//
// Sequences known (all give 0, as extended keys do):
//   CSI  ESC [ params/intermediates final   cursor keys, F5 and up, Home, End...
//        ESC [ [ letter                     F1 to F5 on the Linux console
//   SS3  ESC O [modifier] letter            F1 to F4, keypad
//   Alt  ESC key                            Alt with any key, ESC ESC included
// A lone ESC is told from the start of a sequence by lone_escape_ms of
// silence after it.
#pragma once

#include <cstddef>

constexpr int no_byte = -1;
constexpr int wait_forever = -1;
constexpr int lone_escape_ms = 50;
// Bytes of one sequence may come apart over ssh or tmux; this is patience
// enough for them, and only spent once a sequence has begun.
constexpr int sequence_gap_ms = 100;

// How the terminal sends a character that is not ASCII.
enum class charset_kind {
    gb2312,  // as GB2312 bytes (GB2312, EUC-CN, GBK, GB18030)
    utf8,
    other,
};

struct key_source {
    // The next byte, or no_byte when none came within timeout_ms.
    int (*next)(void* context, int timeout_ms);
    void* context;
    // The first byte of the GB2312 form of one UTF-8 character, or 0 where
    // GB2312 lacks it: the platform's converter, passed in.
    int (*gb2312_lead_byte)(const unsigned char* utf8, std::size_t size);
};

// A character sent as several bytes (UTF-8 on a UTF-8 terminal, a double
// byte on a GB terminal) gives the first byte of its GB2312 form, or 0 where
// GB2312 lacks it.
int decode_key(key_source& source, charset_kind charset);
