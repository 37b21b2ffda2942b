// DOS's EXEC (4B00h, or 4B01h to load only) of BST.COM for the helpers of
// the DOS suite.
#include "run_child.h"

#include <cstdint>

#include "console/dos/dos_call.h"

extern "C" {
extern const char bst_paragraphs_needed[];
std::uint8_t bst_child_end_reason = 0;
// The assembly below reads its arguments from the stack, whatever
// -mregparm the build gives.
__attribute__((regparm(0))) int run_child(const char* path, void* parameters, const void* start_loaded);
}

// EXEC may change every register, the stack's too: they are put back from
// the code segment, which is the program's one segment.  After 4B01h, DOS
// comes back after the int 21h of the load a second time, once the child
// has ended: run_child_loaded tells.  That second return is to the
// terminate address in the child's prefix (0Ah), which is set here before
// the child starts: DOSBox's 4B01h leaves there the address that this
// program was given, so the child's end would end this program as well,
// its memory and vectors never given back.  A .COM's CS is its prefix.
asm(R"(
    .text
    .globl run_child
run_child:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 20(%esp), %edx
    movl 24(%esp), %ebx
    movb $0, %cs:run_child_loaded
    movw $0x4b00, %ax
    cmpl $0, 28(%esp)
    je run_child_exec
    movb $0x01, %al
run_child_exec:
    movl %esp, %cs:run_child_stack
    int $0x21
run_child_returned:
    movw %cs, %cx
    movw %cx, %ss
    movl %cs:run_child_stack, %esp
    movw %cx, %ds
    movw %cx, %es
    movl $-1, %eax
    jc run_child_done
    movl 28(%esp), %eax
    testl %eax, %eax
    jz run_child_ended
    cmpb $0, %cs:run_child_loaded
    jne run_child_ended
    movb $1, %cs:run_child_loaded
    movl 24(%esp), %ebx
    movw 0x14(%bx), %es
    movw $run_child_returned, %es:0x0a
    movw %cs, %es:0x0c
    movw %cx, %es
    jmpw *%ax
run_child_ended:
    movb $0x4d, %ah
    int $0x21
    movb %ah, %cs:bst_child_end_reason
    movzbl %al, %eax
run_child_done:
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl
run_child_stack:
    .long 0
run_child_loaded:
    .byte 0
)");

namespace {

// EXEC's parameter block: the environment (0: the parent's), then far
// pointers to the command tail and the two file control blocks; 4B01h then
// fills in the child's SS:SP and CS:IP.
struct exec_parameters {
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

std::uint16_t program_segment()
{
    std::uint16_t segment = 0;
    asm("movw %%cs, %0" : "=r"(segment));
    return segment;
}

const char empty_tail[] = "\0\r";

}  // namespace

void release_memory()
{
    // ES, the block's segment, is the program's own.
    dos_registers shrink{0x4A00, offset_of(bst_paragraphs_needed), 0, 0};
    (void)call_dos(shrink);
}

int run_bst(const void* start_loaded)
{
    release_memory();
    const std::uint16_t segment = program_segment();
    // The prefix's own (empty) control blocks at 5Ch and 6Ch.
    exec_parameters parameters{0, offset_of(empty_tail), segment, 0x5C, segment, 0x6C, segment, 0, 0, 0, 0};
    return run_child("BST.COM", &parameters, start_loaded);
}

int child_end_reason()
{
    return bst_child_end_reason;
}

bool errors_to_file(const char* name)
{
    dos_registers create{0x3C00, 0, 0, offset_of(name)};
    if (!call_dos(create)) {
        return false;
    }
    // Handle 2 becomes the file (46h), which then needs its own handle no more.
    dos_registers force{0x4600, create.ax, 2, 0};
    dos_registers close_file{0x3E00, create.ax, 0, 0};
    return call_dos(force) && call_dos(close_file);
}
