// FEEDKEY.COM, a helper of the DOS suite: stays resident and answers a
// program's wait for a key (int 16h, 00h or 10h) with Enter whenever the
// BIOS buffer is empty, so that the runs from files need nobody at the
// keyboard.  Keys that are in the buffer are read as usual, so a program
// that drops them still sees each one once.
#include <cstdint>

#include "console/dos/dos_call.h"

extern "C" {
extern const char bst_image_end[];
void feed_key_install();
}

// The handler is plain 16-bit code, as interrupt handlers run; it keeps the
// vector it replaced in its own code segment.  00h becomes 01h, 10h 11h: the
// functions that look without taking.
asm(R"(
    .text
    .code16
feed_key_handler:
    cmpb $0x00, %ah
    je feed_key_read
    cmpb $0x10, %ah
    je feed_key_read
    ljmpw *%cs:feed_key_original
feed_key_read:
    pushw %ax
    incb %ah
    pushfw
    lcallw *%cs:feed_key_original
    popw %ax
    jnz feed_key_chain
    movw $0x1C0D, %ax
    iretw
feed_key_chain:
    ljmpw *%cs:feed_key_original
feed_key_original:
    .word 0, 0
    .code16gcc

    .globl feed_key_install
feed_key_install:
    pushl %ebx
    pushw %es
    movw $0x3516, %ax
    int $0x21
    movw %bx, %cs:feed_key_original
    movw %es, %cs:feed_key_original + 2
    popw %es
    movw $0x2516, %ax
    movw $feed_key_handler, %dx
    int $0x21
    popl %ebx
    retl
)");

int main()
{
    feed_key_install();
    // Keeps the program segment prefix and the image, handler included.
    const auto paragraphs = static_cast<std::uint16_t>((offset_of(bst_image_end) + 15) / 16);
    dos_registers registers{0x3100, 0, 0, paragraphs};
    (void)call_dos(registers);
    return 1;  // not reached: DOS keeps the program and goes back to its parent
}
