// SPDX-License-Identifier: MIT
// The start of a .COM program built with g++ -m16. DOS jumps to offset
// 100h with CS, DS, ES and SS on the one segment and SP near its top. The
// compiler's code uses the 386's 32-bit registers with 16-bit segments.
// So before any of it runs, the start makes sure of two things: that the
// processor is a 386 or later, and that DOS gave the program its memory.
// Then the upper half of ESP must be 0 and the direction flag clear. The
// bss must be zeroed by hand. The linker script (com.ld) puts this code
// first.
//
// Up to the verdict on the processor and the memory, the code is
// assembled as 8086 code. So the assembler refuses any later instruction.
// On an 8086 or 8088 a 386 instruction runs as some other instruction. On
// an 80186 or 286 it raises an exception, which the BIOS answers by
// running it again, for ever. Either refusal writes one line to the
// console, handle 2, never to the file on standard output. It then ends
// with its exit code.
//
// The processor shows in what POPF can do to the top four bits of FLAGS.
// Bits 12 and 13 are IOPL, bit 14 is NT. An 8086, 8088 or 80186 reads
// them all as 1, whatever is popped. A 286 in real mode reads them as 0. A
// 386 or later in real mode takes what is popped. In virtual-8086 mode
// (EMM386, a Windows DOS box) POPF may leave IOPL as it is, but NT
// follows. After each try, the flags are put back as DOS left them.
//
// The memory shows in the program segment prefix. At offset 2 it holds the
// segment just past the memory that DOS gave the program. That memory
// must hold DosMemoryKiB from the prefix on. It is the program's own
// 64 KiB segment and the two after it, which hold the tables of the
// oscillator's walk (os_table.hpp). The line that says so is kept beside
// the figure. com.ld checks that the program's segment and the tables fit
// in it.
#include "common/status.hpp"

// The exit codes of the two refusals, from common/status.hpp, as the
// assembler symbols that the code below uses. The function only carries
// them: nothing calls it, and the link leaves its code out.
[[gnu::used]] static void DosStartStatuses() {
  asm(".globl DosNoMemoryStatus\n\t"
      ".set DosNoMemoryStatus, %c0\n\t"
      ".globl DosOlderProcessorStatus\n\t"
      ".set DosOlderProcessorStatus, %c1"
      :
      : "i"(NoMemoryStatus), "i"(OlderProcessorStatus));
}

asm(R"(
    .set DosMemoryKiB, 192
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
    # DS:DX holds the line, CX its length, SI the end call with its exit code.
DosSayAndEnd:
    movw $2, %bx
    movb $0x40, %ah
    int $0x21
    movw %si, %ax
    int $0x21
    # Pops AX into FLAGS and gives them back in AX as the processor kept
    # them. Then FLAGS are BX again.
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
