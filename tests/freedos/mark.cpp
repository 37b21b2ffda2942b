// MARK.COM, a helper of the FreeDOS suite: tells the test on the host where
// the guest is, through port E9h (qemu's debug console, a file on the host),
// so that a key is typed only once something waits for it.
//
//   MARK     stays resident and writes P at each read from standard input
//            (int 21h, 3Fh, handle 0), the line a prompt waits for, and K at
//            each BIOS key read (int 16h, 00h or 10h) that finds the buffer
//            empty, the final key wait: keys typed after the mark are not
//            dropped by the program that waits
//   MARK c   writes the character c, a point in the batch file
#include <cstdint>

#include "../dos/command_tail.h"
#include "console/dos/dos_call.h"

extern "C" {
extern const char bst_image_end[];
extern const char mark_dos_handler[];
extern const char mark_key_handler[];
extern far_address mark_dos_original;
extern far_address mark_key_original;
}

// Plain 16-bit code, as interrupt handlers run: each writes its mark, then
// goes on to the handler it replaced, which does the work.  01h and 11h
// look at the BIOS buffer without taking a key.
asm(R"(
    .text
    .code16
mark_dos_handler:
    cmpb $0x3f, %ah
    jne mark_dos_chain
    cmpw $0, %bx
    jne mark_dos_chain
    pushw %ax
    movb $'P', %al
    outb %al, $0xe9
    popw %ax
mark_dos_chain:
    ljmpw *%cs:mark_dos_original
mark_key_handler:
    cmpb $0x00, %ah
    je mark_key_read
    cmpb $0x10, %ah
    jne mark_key_chain
mark_key_read:
    pushw %ax
    incb %ah
    pushfw
    lcallw *%cs:mark_key_original
    jnz mark_key_ready
    movb $'K', %al
    outb %al, $0xe9
mark_key_ready:
    popw %ax
mark_key_chain:
    ljmpw *%cs:mark_key_original
    .globl mark_dos_original, mark_key_original
mark_dos_original:
    .word 0, 0
mark_key_original:
    .word 0, 0
    .code16gcc
)");

int main()
{
    // MARK X writes X; MARK alone stays resident.
    const char mark = first_argument_character();
    if (mark != 0) {
        asm volatile("outb %%al, $0xE9" : : "a"(static_cast<std::uint8_t>(mark)));
        return 0;
    }
    (void)hook_interrupt(0x21, mark_dos_handler, mark_dos_original);
    (void)hook_interrupt(0x16, mark_key_handler, mark_key_original);
    // Keeps the program segment prefix and the image, handlers included.
    const auto paragraphs = static_cast<std::uint16_t>((offset_of(bst_image_end) + 15) / 16);
    dos_registers registers{0x3100, 0, 0, paragraphs};
    (void)call_dos(registers);
    return 1;  // not reached: DOS keeps the program and goes back to its parent
}
