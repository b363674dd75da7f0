// SPDX-License-Identifier: MIT
// The start of a .COM program built with g++ -m16: DOS jumps to offset
// 100h with CS, DS, ES and SS on the one segment and SP near its top.
// The compiler's code uses the 386's 32-bit registers with 16-bit
// segments, so before any of it runs the start makes sure that the
// processor is a 386 or later and that DOS gave the program its memory;
// then the upper half of ESP must be 0 and the direction flag clear, and
// the bss must be zeroed by hand. The linker script (com.ld) puts this
// code first.
//
// Up to the verdict on the processor and the memory the code is assembled
// as 8086 code, so that the assembler refuses any later instruction: on an
// 8086 or 8088 a 386 instruction runs as some other instruction, and on an
// 80186 or 286 it raises an exception that the BIOS answers by running it
// again, for ever. Either failure writes one line to the console, handle 2
// (never the file on standard output), and ends with its exit code.
//
// The processor, from what POPF can do to the top four bits of FLAGS
// (12 and 13 are IOPL, 14 is NT): an 8086, 8088 or 80186 reads them all as
// 1, and a 286 in real mode as 0, whatever is popped. A 386 or later in
// real mode takes what is popped; in virtual-8086 mode (EMM386, a Windows
// DOS box) POPF may leave IOPL as it is, but NT follows. The flags are
// put back as DOS left them after each try.
//
// The memory: the program segment prefix holds, at offset 2, the segment
// just past the memory DOS gave the program, which must hold DosMemoryKiB
// from the program segment prefix on: the program's own 64 KiB segment and
// the two after it, which hold the tables of the oscillator's walk
// (os_table.hpp). The line that says so is kept beside the figure; com.ld
// checks that the program's own segment fits in it.
asm(R"(
    .set DosMemoryKiB, 192
    .set DosOlderProcessorStatus, 19
    .set DosNoMemoryStatus, 8
    .globl DosMemoryKiB

    .pushsection .rodata.dos_start, "a", @progbits
DosProcessorLine:
    .ascii "TONEGEN needs a 386 or later.\r\n"
DosProcessorLineEnd:
DosMemoryLine:
    .ascii "TONEGEN needs 192 KiB of free memory.\r\n"
DosMemoryLineEnd:
    .popsection

    .pushsection .text.start, "ax", @progbits
    .code16
    .arch push
    .arch i8086
    .globl _start
_start:
    pushfw
    popw %bx
    movw %bx, %ax
    andw $0x0fff, %ax
    call DosTryFlags
    andw $0xf000, %ax
    cmpw $0xf000, %ax
    je DosOlderProcessor
    movw %bx, %ax
    orw $0x7000, %ax
    call DosTryFlags
    testw $0x7000, %ax
    jz DosOlderProcessor
    movw %cs:2, %ax
    movw %cs, %bx
    subw %bx, %ax
    cmpw $DosMemoryKiB * 64, %ax
    jae DosStartChecked
    movw $DosMemoryLine, %dx
    movw $DosMemoryLineEnd - DosMemoryLine, %cx
    movw $0x4c00 + DosNoMemoryStatus, %si
    jmp DosSayAndEnd
DosOlderProcessor:
    movw $DosProcessorLine, %dx
    movw $DosProcessorLineEnd - DosProcessorLine, %cx
    movw $0x4c00 + DosOlderProcessorStatus, %si
    # DS:DX the line, CX its length, SI the end call with its exit code.
DosSayAndEnd:
    movw $2, %bx
    movb $0x40, %ah
    int $0x21
    movw %si, %ax
    int $0x21
    # Pops AX into FLAGS and gives them back in AX as the processor kept
    # them; then FLAGS are BX again.
DosTryFlags:
    pushw %ax
    popfw
    pushfw
    popw %ax
    pushw %bx
    popfw
    ret
    .arch pop
    .globl DosStartChecked
DosStartChecked:
    cld
    movl $__stack_top, %esp
    xorl %ebp, %ebp
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    calll main
    movb $0x4c, %ah
    int $0x21
    .code16gcc
    .popsection
)");
