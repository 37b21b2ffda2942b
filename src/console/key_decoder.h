// Turns the bytes that a terminal sends for one key press into the key's
// code, 0 to 255, consuming every byte of that key.
//
// Sequences known:
//   CSI  ESC [ params/intermediates final   cursor keys, F5 and up, Home, End...: 0
//        ESC [ [ letter                     F1 to F5 on the Linux console: 0
//        ESC [ code ; mods u                the kitty keyboard protocol: the code a
//                                           plain terminal sends for that key (27 for
//                                           Esc, 3 for Ctrl-C, 0 with Alt)
//   SS3  ESC O [modifier] letter            F1 to F4, keypad: 0
//   Alt  ESC key                            Alt with any key, ESC ESC included: 0
// Not key presses, skipped, the wait going on for the next key:
//   ESC [ ? ... c and any CSI whose parameters begin with < = > ?
//                                           a terminal's answers (identity, modes),
//                                           SGR mouse reports (ESC [ < ... M or m)
//   ESC [ I, ESC [ O                        focus in and out
//   ESC [ M and three bytes                 an X10 mouse report
//   ESC [ 200 ~, ESC [ 201 ~                a paste's brackets: the key is the
//                                           paste's first character
//   a key's release (event type 3, ESC [ 97 ; 1 : 3 u), and a modifier or a
//   lock key pressed alone, as the kitty protocol reports them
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
// byte on a GB terminal, a kitty code above 127) gives the first byte of its
// GB2312 form, or 0 where GB2312 lacks it.  0 too when the source ends
// before a key.
int decode_key(key_source& source, charset_kind charset);
