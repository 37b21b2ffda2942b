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
//   Ctrl-C is 3: the wait goes through the BIOS, which knows no break, and
//   while the listing goes out, when DOS looks for Ctrl-C at each console
//   write, an int 23h handler of the program's own notes it instead of
//   ending the program.  DOS puts the vector back at exit.
#include <cstdint>

#include "../backend.h"
#include "dos_call.h"

extern "C" {
// The int 23h handler below: its address, as data, for DS:DX.
extern const char bst_note_ctrl_c[];
// Set by that handler; read once the listing is out.
volatile std::uint8_t bst_ctrl_c_noted = 0;
}

// Plain 16-bit code, as an interrupt handler runs: note the key, and tell
// DOS, by returning, to carry on with the call it interrupted.
asm(R"(
    .text
    .code16
bst_note_ctrl_c:
    movb $1, %cs:bst_ctrl_c_noted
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
    dos_registers registers{0x2523, 0, 0, offset_of(bst_note_ctrl_c)};
    (void)call_dos(registers);
    drop_waiting_keys();
    // There is always a keyboard.
    return true;
}

int wait_for_key()
{
    int code = ctrl_c;
    if (bst_ctrl_c_noted == 0) {
        bool waiting = false;
        const std::uint16_t key = call_keyboard(read_function, waiting);
        const auto character = static_cast<std::uint8_t>(key);
        const auto scan_code = static_cast<std::uint8_t>(key >> 8);
        const bool extended = character == 0 || (character == extended_prefix && scan_code != 0);
        code = extended ? 0 : character;
    }
    drop_waiting_keys();
    return code;
}
