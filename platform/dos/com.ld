/* The layout of a .COM program. It is one 64 KiB segment, which DOS loads
   at offset 100h, after the program segment prefix, with CS, DS, ES and
   SS all set to it. The file holds the code, the constants and the data.
   The zeroed data (bss) and the stack follow it in the segment. The
   start-up code clears the bss, since DOS leaves that memory as it was. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
  . = 0x100;
  .text : {
    KEEP(*(.text.start))  /* the entry point is the file's first byte */
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  /* Constructors of static objects are never run: there must be none. */
  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
  __image_end = .;
  .bss (NOLOAD) : ALIGN(4) {
    __bss_start = .;
    *(.bss .bss.*) *(COMMON)
    . = ALIGN(4);
    __bss_end = .;
  }
  /* The stack is the rest of the segment. A program that gives the rest
     of its memory back to run another (the test driver) has a reserve of
     __stack_reserve bytes of its own after the bss instead. */
  __stack_top = DEFINED(__stack_reserve) ? ALIGN(__bss_end + __stack_reserve, 16) : 0xFFF0;
  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

/* With less memory than the segment, DOS must still load the program, so
   that the program itself can end with 8. The test driver leaves it 32 KiB
   (2,048 paragraphs), of which DOS wants the prefix and a margin. */
ASSERT(__image_end <= 0x7E00, "the program no longer loads in 32 KiB")
ASSERT(SIZEOF(.init_array) == 0, "a static object needs a constructor, which nothing would run")
ASSERT(__stack_top <= 0xFFF0, "the program does not fit its 64 KiB segment")
/* The two tables of the oscillator's walk take a 64 KiB segment each
   (os_table.hpp), at these paragraphs above the program's segment. They
   must lie past the program's segment, apart, and within the DosMemoryKiB
   that the start checks DOS gave the program (start.cpp). The program's
   own segment then lies within it too. */
__first_table_segment = 0x1000;
__second_table_segment = 0x2000;
ASSERT(__first_table_segment >= 0x1000, "the first table overlaps the program's segment")
ASSERT(__second_table_segment - __first_table_segment >= 0x1000, "the two tables overlap")
ASSERT((__second_table_segment + 0x1000) * 16 <= DosMemoryKiB * 1024,
       "a table reaches past the memory that the start checks for")
/* The program's deepest calls take under 1 KiB of stack, as -fstack-usage
   measured it. main, the blocks' writing, the oscillator and the end path
   take a few hundred bytes each at most. Every buffer is in the bss.
   8 KiB leaves room to spare. The test driver sets its own reserve. */
ASSERT(DEFINED(__stack_reserve) || __stack_top - __bss_end >= 0x2000,
       "less than 8 KiB is left for the stack")
