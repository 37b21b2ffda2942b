// The final key on DOS, read from the keyboard itself through the BIOS
// (int 16h), also when standard input is redirected.
//
//   keys waiting in the BIOS buffer are dropped before the listing goes out,
//   and whatever the key leaves behind (the second byte of a Chinese
//   character put in by an input method) after it, so nothing spills into
//   COMMAND.COM;
//   one key, without echo or Enter; a function or cursor key (AL = 0, or
//   AL = E0h with a scan code) gives 0;
//   the enhanced functions (10h, 11h) where the BIOS says the keyboard is
//   enhanced: the first ones (00h, 01h) drop F11 and F12 and go on waiting;
//   Ctrl-C is 3, also pressed while the listing goes out, and so is
//   Ctrl-Break then; Ctrl-Break at the wait itself is the BIOS's key of
//   code 0, and DOS never hears of it: nothing is printed.
//
// A real DOS looks for Ctrl-C at each console write and at every call when
// BREAK is on, and then writes "^C" and a line end into the output.  So
// while the listing goes to the console, that device is in raw mode and
// BREAK is off; a Ctrl-C stays in the BIOS buffer as the key, a Ctrl-Break
// leaves the BIOS's flag (see dos_call.h), and an int 23h handler notes a
// break that a DOS takes all the same.  An int 1Bh handler that does
// nothing keeps a DOS that hooks Ctrl-Break there (MS-DOS) from noting it.
// It is hooked as the listing starts when that goes to the console, else
// once the listing is out: a critical error on a disk write in between
// could end the program with the vector still pointing into it.  For the
// same reason BREAK is left as found when the listing goes to a file.  The
// device mode, BREAK, the BIOS's flag and int 1Bh are put back before the
// wait returns; DOS puts int 23h back at exit, from the program segment
// prefix.
#include <cstdint>

#include "../backend.h"
#include "dos_call.h"

extern "C" {
// The interrupt handlers below: their addresses, as data, for DS:DX.
extern const char bst_note_ctrl_c[];
extern const char bst_hold_break[];
// Set by the int 23h handler; read once the listing is out.
volatile std::uint8_t bst_ctrl_c_noted = 0;
}

// Plain 16-bit code, as an interrupt handler runs.  int 23h: note the key,
// and tell DOS, by returning, to carry on with the call it interrupted.
// int 1Bh: nothing; the BIOS has set its flag already.
asm(R"(
    .text
    .code16
bst_note_ctrl_c:
    movb $1, %cs:bst_ctrl_c_noted
bst_hold_break:
    iretw
    .code16gcc
)");

namespace {

constexpr int ctrl_c = 3;
constexpr std::uint8_t extended_prefix = 0xE0;

// Bit 4 of the BIOS data byte at 0040:0096: the keyboard is an enhanced one.
constexpr std::uint16_t enhanced_keyboard = 0x10;

std::uint8_t read_function = 0x00;
std::uint8_t peek_function = 0x01;

std::uint16_t bios_keyboard_flags()
{
    std::uint16_t flags = 0;
    // FS is free: the compiler never uses it.
    asm volatile(
        "movw $0x40, %0\n\t"
        "movw %0, %%fs\n\t"
        "movzbw %%fs:0x96, %0"
        : "=r"(flags));
    return flags;
}

// What the wait changes, as found.
struct found_state {
    bool console_raw_set;
    std::uint16_t console_information;
    bool break_turned_off;
    std::uint8_t break_state;
    bool bios_break;
    bool break_key_held;
    far_address break_key;
};
found_state found{};

constexpr std::uint16_t raw_mode = 0x20;

void hold_break_key()
{
    if (found.break_key_held) {
        return;
    }
    found.break_key_held = hook_interrupt(0x1B, bst_hold_break, found.break_key);
}

void put_back_break_key()
{
    if (found.break_key_held) {
        set_interrupt_vector(0x1B, found.break_key);
    }
}

void drop_waiting_keys()
{
    bool waiting = false;
    for (call_keyboard(peek_function, waiting); waiting; call_keyboard(peek_function, waiting)) {
        call_keyboard(read_function, waiting);
    }
}

}  // namespace

bool begin_key_wait()
{
    if ((bios_keyboard_flags() & enhanced_keyboard) != 0) {
        read_function = 0x10;
        peek_function = 0x11;
    }
    // The handler first: a break that DOS takes during the changes below
    // must not end the program with them half made.
    (void)point_interrupt_at(0x23, bst_note_ctrl_c);
    found.bios_break = exchange_bios_break(false);
    const std::uint16_t information = console_information(output_handle, is_console_output);
    if (information != 0) {
        // DH must be 0 for 4401h.
        found.console_information = information & 0xFF;
        dos_registers raw{0x4401, output_handle, 0, static_cast<std::uint16_t>(found.console_information | raw_mode)};
        found.console_raw_set = call_dos(raw);
        dos_registers state{0x3300, 0, 0, 0};
        (void)call_dos(state);
        found.break_state = static_cast<std::uint8_t>(state.dx);
        dos_registers off{0x3301, 0, 0, 0};
        found.break_turned_off = call_dos(off);
        hold_break_key();
    }
    drop_waiting_keys();
    // There is always a keyboard.
    return true;
}

int wait_for_key()
{
    // The listing is out: no disk write follows.
    hold_break_key();
    int code = ctrl_c;
    if (!exchange_bios_break(false) && bst_ctrl_c_noted == 0) {
        bool waiting = false;
        const std::uint16_t key = call_keyboard(read_function, waiting);
        const auto character = static_cast<std::uint8_t>(key);
        const auto scan_code = static_cast<std::uint8_t>(key >> 8);
        const bool extended = character == 0 || (character == extended_prefix && scan_code != 0);
        code = extended ? 0 : character;
    }
    drop_waiting_keys();
    // The flag first: a DOS with BREAK on would take a Ctrl-Break of the
    // wait at the next call.
    (void)exchange_bios_break(found.bios_break);
    if (found.console_raw_set) {
        dos_registers cooked{0x4401, output_handle, 0, found.console_information};
        (void)call_dos(cooked);
    }
    if (found.break_turned_off) {
        dos_registers state{0x3301, 0, 0, found.break_state};
        (void)call_dos(state);
    }
    put_back_break_key();
    return code;
}
