// BREAKKEY.COM, a helper of the DOS suite: stays resident and turns F10
// into Ctrl-Break, which DOSBox's keyboard cannot send.  Once the BIOS has
// stored F10, the key is done as a BIOS does Ctrl-Break: the buffer
// emptied, bit 7 of 0040:0071 set, int 1Bh raised, then the key of code 0
// (0000h) stored.
#include <cstdint>

#include "console/dos/dos_call.h"

extern "C" {
extern const char bst_image_end[];
extern const char break_key_handler[];
extern far_address break_key_original;
}

// The int 09h handler, plain 16-bit code: the BIOS's handler first, then a
// look at the word it stored (the buffer's tail before it, in 0040h).
asm(R"(
    .text
    .code16
break_key_handler:
    pushw %ax
    pushw %bx
    pushw %cx
    pushw %ds
    movw $0x40, %ax
    movw %ax, %ds
    movw 0x1c, %bx
    pushfw
    lcallw *%cs:break_key_original
    cmpw 0x1c, %bx
    je break_key_done
    cmpw $0x4400, (%bx)
    jne break_key_done
    movw 0x1c, %ax
    movw %ax, 0x1a
    orb $0x80, 0x71
    int $0x1b
    movb $0x05, %ah
    xorw %cx, %cx
    int $0x16
break_key_done:
    popw %ds
    popw %cx
    popw %bx
    popw %ax
    iretw
    .globl break_key_original
break_key_original:
    .word 0, 0
    .code16gcc
)");

int main()
{
    (void)hook_interrupt(0x09, break_key_handler, break_key_original);
    // Keeps the program segment prefix and the image, handler included.
    const auto paragraphs = static_cast<std::uint16_t>((offset_of(bst_image_end) + 15) / 16);
    dos_registers registers{0x3100, 0, 0, paragraphs};
    (void)call_dos(registers);
    return 1;  // not reached: DOS keeps the program and goes back to its parent
}
