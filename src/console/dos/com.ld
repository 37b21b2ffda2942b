/* The layout of a .COM program: one 64 KiB segment that DOS loads at
   offset 0x100, after the program segment prefix, with CS = DS = ES = SS.
   The file holds the code and the initialised data; .bss and the stack
   follow it in memory.  Everything must end inside the segment, or the
   link fails.  The link writes an ELF file, whose sections --gc-sections
   can drop (it keeps every one in a binary image); the build then takes the
   image out of it with objcopy -O binary. */
OUTPUT_FORMAT(elf32-i386)
ENTRY(_start)
/* Pulls the start-up out of its archive: nothing else refers to it. */
EXTERN(_start)

/* Enough for the deepest listing (eleven nested calls) many times over. */
bst_stack_size = 4096;

SECTIONS
{
    . = 0x100;
    /* DOS starts at the first byte of the file. */
    .text : {
        KEEP(*(.text.start))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .init_array : {
        bst_init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) .init_array .ctors))
        bst_init_array_end = .;
    }
    .data : { *(.data .data.*) }
    bst_image_end = .;

    .bss (NOLOAD) : ALIGN(4) {
        bst_bss_start = .;
        *(.bss .bss.* COMMON)
        bst_bss_end = .;
        /* The stack, in the same section: a section of its own would be
           placed over .bss in a binary image. */
        . = ALIGN(16);
        . += bst_stack_size;
        bst_stack_top = .;
    }
    /* The paragraphs (16 bytes each) of memory the program needs from the
       start of its segment, checked at start-up. */
    bst_paragraphs_needed = (bst_stack_top + 15) / 16;

    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.dtors .fini_array*) }
}

ASSERT(bst_stack_top <= 0x10000, "the program, its data and its stack do not fit one 64 KiB segment")
