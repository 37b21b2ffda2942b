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

#include "console/dos/dos_call.h"
#include "run_child.h"

extern "C" {
extern const char old_cpu_trap[];
extern std::uint16_t old_cpu_and;
extern std::uint16_t old_cpu_or;
int old_cpu_run(const char* path, void* parameters);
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

# EXEC 4B01h loads the child and gives its SS:SP and CS:IP in the block;
# it is entered here with the trap flag set.  When it ends, DOS comes back
# after the int 21h of the load, a second time: old_cpu_started tells.
    .globl old_cpu_run
old_cpu_run:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 20(%esp), %edx
    movl 24(%esp), %ebx
    movl %esp, %cs:old_cpu_stack
    movw $0x4b01, %ax
    int $0x21
    movw %cs, %cx
    movw %cx, %ss
    movl %cs:old_cpu_stack, %esp
    movw %cx, %ds
    movw %cx, %es
    movl $-1, %eax
    jc old_cpu_done
    cmpb $0, %cs:old_cpu_started
    jne old_cpu_ended
    movb $1, %cs:old_cpu_started
    movl 24(%esp), %ebx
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
old_cpu_ended:
    movb $0x4d, %ah
    int $0x21
    movzbl %al, %eax
old_cpu_done:
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl
old_cpu_stack:
    .long 0
old_cpu_started:
    .byte 0
)");

namespace {

// EXEC's block for 4B01h: as for 4B00h, then the child's SS:SP and CS:IP.
struct load_parameters {
    std::uint16_t environment;
    std::uint16_t tail_offset;
    std::uint16_t tail_segment;
    std::uint16_t fcb1_offset;
    std::uint16_t fcb1_segment;
    std::uint16_t fcb2_offset;
    std::uint16_t fcb2_segment;
    std::uint16_t stack_pointer;
    std::uint16_t stack_segment;
    std::uint16_t instruction_pointer;
    std::uint16_t code_segment;
};

const char empty_tail[] = "\0\r";

}  // namespace

int main()
{
    // The first byte of the command tail, after its blank, at 82h.
    std::uint16_t processor = 0;
    asm("movzbw 0x82, %0" : "=r"(processor));
    if (processor == '8') {
        old_cpu_or = 0xF000;
    } else if (processor == '2') {
        old_cpu_and = 0x0FFF;
    }
    if (!errors_to_file("ERR.TXT")) {
        return 255;
    }
    release_memory();
    // The vector found (35h gives it in ES:BX), put back once the child ends.
    std::uint16_t found_segment = 0;
    std::uint16_t found_offset = 0;
    asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %0\n\tpopw %%es"
                 : "=d"(found_segment), "=b"(found_offset)
                 : "a"(0x3501)
                 : "memory");
    dos_registers trap{0x2501, 0, 0, offset_of(old_cpu_trap)};
    (void)call_dos(trap);
    std::uint16_t segment = 0;
    asm("movw %%cs, %0" : "=r"(segment));
    load_parameters parameters{0, offset_of(empty_tail), segment, 0x5C, segment, 0x6C, segment, 0, 0, 0, 0};
    const int status = old_cpu_run("BST.COM", &parameters);
    asm volatile("pushw %%ds\n\tmovw %1, %%ds\n\tint $0x21\n\tpopw %%ds"
                 :
                 : "a"(0x2501), "c"(found_segment), "d"(found_offset)
                 : "memory");
    return status < 0 ? 255 : status;
}
