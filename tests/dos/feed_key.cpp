// FEEDKEY.COM, a helper of the DOS suite: stays resident and answers a
// program's wait for a key (int 16h, 00h or 10h) whenever the BIOS buffer
// is empty, so that the runs from files need nobody at the keyboard.  Keys
// that are in the buffer are read as usual, so a program that drops them
// still sees each one once.
//
//   FEEDKEY      answers with Enter
//   FEEDKEY GB   answers with the first byte of a GB2312 character (D6h, of
//                D6D0h) and puts its second byte in the buffer, as a DOS
//                input method does
#include <cstdint>

#include "console/dos/dos_call.h"

extern "C" {
extern const char bst_image_end[];
// AX of the answer, and CX for the key left behind (CL = 0: none).
extern std::uint16_t feed_key_answer;
extern std::uint16_t feed_key_trail;
extern const char feed_key_handler[];
extern far_address feed_key_original;
}

// The handler is plain 16-bit code, as interrupt handlers run; it keeps the
// vector it replaced and its answer in its own code segment.  00h becomes
// 01h, 10h 11h: the functions that look without taking; 05h puts a key in
// the buffer.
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
    cmpb $0, %cs:feed_key_trail
    je feed_key_answer_now
    pushw %cx
    movw %cs:feed_key_trail, %cx
    movb $0x05, %ah
    pushfw
    lcallw *%cs:feed_key_original
    popw %cx
feed_key_answer_now:
    movw %cs:feed_key_answer, %ax
    iretw
feed_key_chain:
    ljmpw *%cs:feed_key_original
feed_key_original:
    .word 0, 0
    .globl feed_key_original, feed_key_answer, feed_key_trail
feed_key_answer:
    .word 0x1C0D
feed_key_trail:
    .word 0
    .code16gcc
)");

int main()
{
    // Any command tail (at 80h in the program segment prefix) asks for GB.
    std::uint16_t tail_length = 0;
    asm("movzbw 0x80, %0" : "=r"(tail_length));
    if (tail_length != 0) {
        feed_key_answer = 0x00D6;
        feed_key_trail = 0x00D0;
    }
    (void)hook_interrupt(0x16, feed_key_handler, feed_key_original);
    // Keeps the program segment prefix and the image, handler included.
    const auto paragraphs = static_cast<std::uint16_t>((offset_of(bst_image_end) + 15) / 16);
    dos_registers registers{0x3100, 0, 0, paragraphs};
    (void)call_dos(registers);
    return 1;  // not reached: DOS keeps the program and goes back to its parent
}
