// OLDCPU.COM, a helper of the DOS suite: runs BST.COM as if on an older
// processor, as far as BST.COM's check can tell, and with standard error on
// a new file ERR.TXT.  No emulator here is older than a 486, so the child is
// run one instruction at a time (the trap flag, int 1), and the word that
// each PUSHF puts on the stack is changed as the older processor would
// have it: bits 12-15 all set on an 8086, all clear on a 286 in real mode.
//   OLDCPU 8    as an 8086      OLDCPU 2    as a 286
//   OLDCPU      as it is (traced all the same)
// Exits with BST.COM's status, or 255 when it could not be run.
#include <cstdint>

#include "command_tail.h"
#include "console/dos/dos_call.h"
#include "run_child.h"

extern "C" {
extern const char old_cpu_trap[];
extern const char old_cpu_start[];
extern std::uint16_t old_cpu_and;
extern std::uint16_t old_cpu_or;
}

// The trap handler, plain 16-bit code, on the child's stack: the IP, CS and
// FLAGS that int 1 pushed lie above BP, and above them the child's own
// stack.  When the instruction just run was PUSHF, its word is changed;
// then the next instruction is looked at.
asm(R"(
    .text
    .code16
old_cpu_trap:
    pushw %bp
    movw %sp, %bp
    pushw %ax
    pushw %bx
    pushw %ds
    cmpb $0, %cs:old_cpu_pushed
    je old_cpu_look
    movw 8(%bp), %ax
    andw %cs:old_cpu_and, %ax
    orw %cs:old_cpu_or, %ax
    movw %ax, 8(%bp)
    movb $0, %cs:old_cpu_pushed
old_cpu_look:
    ldsw 2(%bp), %bx
    cmpb $0x9c, (%bx)
    jne old_cpu_return
    movb $1, %cs:old_cpu_pushed
old_cpu_return:
    popw %ds
    popw %bx
    popw %ax
    popw %bp
    iretw
old_cpu_pushed:
    .byte 0
    .globl old_cpu_and, old_cpu_or
old_cpu_and:
    .word 0xffff
old_cpu_or:
    .word 0
    .code16gcc

# Jumped to once EXEC 4B01h has loaded the child and given its SS:SP and
# CS:IP in the block at BX: enters the child with the trap flag set.
old_cpu_start:
    movw 0x0e(%bx), %di
    movw 0x10(%bx), %si
    movw 0x12(%bx), %dx
    movw 0x14(%bx), %cx
    cli
    movw %si, %ss
    movw %di, %sp
    pushw $0x0302
    pushw %cx
    pushw %dx
    movw %cx, %ds
    movw %cx, %es
    xorw %ax, %ax
    iretw
)");

int main()
{
    const char processor = first_argument_character();
    if (processor == '8') {
        old_cpu_or = 0xF000;
    } else if (processor == '2') {
        old_cpu_and = 0x0FFF;
    }
    if (!errors_to_file("ERR.TXT")) {
        return 255;
    }
    // The vector found, put back once the child ends.
    far_address found{};
    (void)hook_interrupt(0x01, old_cpu_trap, found);
    const int status = run_bst(old_cpu_start);
    set_interrupt_vector(0x01, found);
    return status < 0 ? 255 : status;
}
