// INJECT.COM, a helper of the FreeDOS suite: runs BST.COM as its child and
// puts keys in the BIOS buffer at a set point of the child's run, so that a
// key lands there every time, whatever the speed of the machine.
//
//   INJECT FN HANDLE COUNT KEYS...
//
// At the COUNT-th call of int 21h with AH = FN (hex) and BX = HANDLE, the
// first KEYS go in just before DOS does the call, the next at the next
// such call, and so on: at the first read from the console,
// `INJECT 3F 0 1 ^`; typed at the first two prompts and then Ctrl-C at the
// third, `INJECT 3F 0 1 50~ 30~ ^`; at the 25th write to standard output,
// the first item of the listing of the worked example, `INJECT 40 1 25 ^`.
// In KEYS (15 in all at most, the room in the BIOS buffer) ~ is Enter,
// ^ Ctrl-C, ! Ctrl-Break as the BIOS has it (buffer emptied, break flag
// set, key 0000h, int 1Bh), any other character itself.  A break in the
// child ends it as DOS does for one: the int 23h handler that INJECT gives
// it asks DOS to end the program.
//
// Exits with the child's status when it ended by itself, 240 + DOS's reason
// otherwise (241: ended for a break), 255 when it could not be run or the
// arguments are wrong.
#include <cstdint>

#include "../dos/command_tail.h"
#include "../dos/run_child.h"
#include "console/dos/dos_call.h"

extern "C" {
extern const char inject_dos_handler[];
extern const char inject_end_program[];
extern far_address inject_dos_original;
extern std::uint8_t inject_function;
extern std::uint16_t inject_handle;
extern std::uint16_t inject_countdown;
extern std::uint16_t inject_next_key;
extern std::uint16_t inject_keys_end;
// The keys as int 16h, 05h takes them (scan code, character); 0xFFFF is
// Ctrl-Break, 0xFFFE the end of the keys for one call.
extern std::uint16_t inject_keys[15 + 15];
}

// Plain 16-bit code, as interrupt handlers run.  The data sits in the code
// segment, which is the program's one segment.
asm(R"(
    .text
    .code16
    .globl inject_dos_handler, inject_end_program
inject_dos_handler:
    cmpb %cs:inject_function, %ah
    jne inject_chain
    cmpw %cs:inject_handle, %bx
    jne inject_chain
    cmpw $0, %cs:inject_countdown
    je inject_counted
    decw %cs:inject_countdown
    jnz inject_chain
inject_counted:
    pushw %ax
    pushw %cx
    pushw %si
    pushw %ds
    movw %cs:inject_next_key, %si
inject_next:
    cmpw %cs:inject_keys_end, %si
    je inject_keys_done
    movw %cs:(%si), %cx
    addw $2, %si
    cmpw $0xfffe, %cx
    je inject_keys_done
    cmpw $0xffff, %cx
    je inject_break
    movb $0x05, %ah
    int $0x16
    jmp inject_next
inject_break:
    pushw %si
    movw $0x40, %ax
    movw %ax, %ds
    cli
    movw 0x80, %ax
    movw %ax, 0x1a
    movw %ax, 0x1c
    orb $0x80, 0x71
    sti
    movb $0x05, %ah
    xorw %cx, %cx
    int $0x16
    int $0x1b
    popw %si
    jmp inject_next
inject_keys_done:
    movw %si, %cs:inject_next_key
    popw %ds
    popw %si
    popw %cx
    popw %ax
inject_chain:
    ljmpw *%cs:inject_dos_original
inject_end_program:
    stc
    lretw
    .globl inject_dos_original, inject_function, inject_handle, inject_countdown
    .globl inject_next_key, inject_keys_end, inject_keys
inject_dos_original:
    .word 0, 0
inject_function:
    .byte 0
    .balign 2
inject_handle:
    .word 0
inject_countdown:
    .word 0
inject_next_key:
    .word 0
inject_keys_end:
    .word 0
inject_keys:
    .fill 30, 2, 0
    .code16gcc
)");

namespace {

char command_tail[128];

struct tail_reader {
    const char* next;
    const char* end;
};

void skip_blanks(tail_reader& tail)
{
    while (tail.next != tail.end && *tail.next == ' ') {
        ++tail.next;
    }
}

// A number in base 10 or 16; false when there is none.
bool read_number(tail_reader& tail, unsigned base, std::uint16_t& value)
{
    skip_blanks(tail);
    const char* start = tail.next;
    value = 0;
    for (; tail.next != tail.end && *tail.next != ' '; ++tail.next) {
        const char c = *tail.next;
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else {
            return false;
        }
        value = static_cast<std::uint16_t>(value * base + digit);
    }
    return tail.next != start;
}

std::uint16_t key_of(char c)
{
    switch (c) {
        case '~':
            return 0x1C0D;
        case '^':
            return 0x2E03;
        case '!':
            return 0xFFFF;
        default:
            return static_cast<std::uint8_t>(c);
    }
}

}  // namespace

int main()
{
    const std::uint16_t tail_length = read_command_tail(command_tail, sizeof command_tail);
    tail_reader tail{command_tail, command_tail + tail_length};
    std::uint16_t function = 0;
    if (!read_number(tail, 16, function) || !read_number(tail, 10, inject_handle) ||
        !read_number(tail, 10, inject_countdown) || inject_countdown == 0) {
        return 255;
    }
    inject_function = static_cast<std::uint8_t>(function);
    // The keys, a group for each call, each ended by 0xFFFE.
    std::uint16_t count = 0;
    std::uint16_t keys = 0;
    for (skip_blanks(tail); tail.next != tail.end; skip_blanks(tail)) {
        for (; tail.next != tail.end && *tail.next != ' '; ++tail.next) {
            if (++keys > 15) {
                return 255;
            }
            inject_keys[count++] = key_of(*tail.next);
        }
        inject_keys[count++] = 0xFFFE;
    }
    inject_next_key = offset_of(inject_keys);
    inject_keys_end = static_cast<std::uint16_t>(offset_of(inject_keys) + 2 * count);

    // int 21h is put back before this program ends; DOS puts back int 23h.
    (void)point_interrupt_at(0x23, inject_end_program);
    (void)hook_interrupt(0x21, inject_dos_handler, inject_dos_original);
    const int status = run_bst();
    set_interrupt_vector(0x21, inject_dos_original);
    if (status < 0) {
        return 255;
    }
    const int reason = child_end_reason();
    return reason == 0 ? status : 240 + reason;
}
