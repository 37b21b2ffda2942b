// The start of a .COM program, which DOS enters at offset 0x100 with every
// segment register on the program's one segment: what a C runtime would do
// before main, and the exit with main's result.  The compiler's 16-bit mode
// runs 32-bit code in that segment, so addresses are plain offsets in it.
#include <cstddef>

extern "C" {
// From com.ld.
extern char bst_bss_start[];
extern char bst_bss_end[];
using initialiser = void (*)();
extern initialiser bst_init_array_start[];
extern initialiser bst_init_array_end[];

void bst_prepare_runtime();
}

// The steps, each with its reason:
//   cld              the string instructions the compiler emits count upwards
//   processor check  everything after it needs a 386, and an 8086 or a 286
//                    would run it as garbage: FLAGS bits 12-15 are always set
//                    on an 8086 (or 80186) and always clear on a 286 in real
//                    mode, where a 386 keeps what is written there; the
//                    FLAGS found are put back
//   memory check     DOS may give a .COM less than the segment when memory
//                    is short; the stack below must lie in what it gave
//                    (the word at offset 2 of the prefix is where that ends)
//   esp              the whole 32-bit register, as 32-bit code addresses with
//                    all of it; the top of a stack of the program's own
//   prepare, main    .bss zeroed, static initialisers run, then the program
//   4Ch              ends the process, AL = main's result as the exit status
// Up to bst_checks_end the code is plain 8086 code (.code16, no 32-bit
// register or prefix), the refusals included; a test reads it back.
asm(R"(
    .section .text.start, "ax", @progbits
    .code16
    .globl _start
_start:
    cld
    pushfw
    popw %cx
    movw %cx, %ax
    andw $0x0fff, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    andw $0xf000, %ax
    cmpw $0xf000, %ax
    je bst_old_processor
    movw %cx, %ax
    orw $0xf000, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    pushw %cx
    popfw
    testw $0xf000, %ax
    jz bst_old_processor
    movw 2, %ax
    movw %cs, %bx
    subw %bx, %ax
    cmpw $bst_paragraphs_needed, %ax
    jae bst_checks_end
    movw $bst_no_room_message, %dx
    movw $bst_no_room_message_end - bst_no_room_message, %cx
    jmp bst_refuse
bst_old_processor:
    movw $bst_old_processor_message, %dx
    movw $bst_old_processor_message_end - bst_old_processor_message, %cx
bst_refuse:
    movb $0x40, %ah
    movw $2, %bx
    int $0x21
    movw $0x4c01, %ax
    int $0x21
    .globl bst_checks_end
bst_checks_end:
    .code16gcc
    movl $bst_stack_top, %esp
    calll bst_prepare_runtime
    calll main
    movb $0x4c, %ah
    int $0x21
bst_no_room_message:
    .ascii "bst: not enough memory\r\n"
bst_no_room_message_end:
bst_old_processor_message:
    .ascii "bst: needs a 386 or newer\r\n"
bst_old_processor_message_end:
    .text
)");

void bst_prepare_runtime()
{
    // DOS leaves whatever was in memory past the file.
    for (char* byte = bst_bss_start; byte != bst_bss_end; ++byte) {
        *byte = 0;
    }
    for (initialiser* run = bst_init_array_start; run != bst_init_array_end; ++run) {
        (*run)();
    }
}
