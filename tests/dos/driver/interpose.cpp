// SPDX-License-Identifier: MIT
// The INT 21h hook and the other machine-level pieces of the test driver.
// The driver is a .COM program like tonegen: one segment, g++ -m16, so the
// C++ code needs CS = DS = ES = SS and the upper half of ESP at 0. The
// hook runs on the program's stack and segments, so it saves the
// program's registers, moves to a stack of its own, calls DrvOnDos, and
// puts everything back before it answers or passes the call on to DOS.
#include "tests/dos/driver/interpose.hpp"

extern "C" {
DrvRegisters DrvCall{};
volatile std::uint8_t DrvHookOn = 0;
volatile std::uint16_t DrvSystemBreakCalls = 0;
volatile std::uint16_t DrvSystemDeviceErrorCalls = 0;
volatile std::uint16_t DrvReturnedFar = 0;
volatile std::uint16_t DrvCallDx = 0;
// Must be filled before DrvHook is installed, since even a switched-off hook jumps through it. The
// offset is in the low word, as a 16-bit far jump reads it.
std::uint32_t DrvDosVector = 0;
}

// The assembly addresses the fields by number: seven 4-byte registers at 0 to 24, then Ds at 28
// and Es at 30.
static_assert(sizeof(DrvRegisters) == 32);

asm(R"(
    .pushsection .bss.drv_interpose, "aw", @nobits
    .balign 16
DrvHookStack:
    .skip 2048
DrvHookStackTop:
DrvCallerSs: .skip 2
DrvExecSs: .skip 2
DrvSpBeforeCall: .skip 2
    .balign 4
DrvCallerEsp: .skip 4
DrvExecEsp: .skip 4
DrvActionTaken: .skip 4
DrvFarTarget: .skip 4
    .popsection

    .pushsection .text.drv_interpose, "ax", @progbits
    .code16
    .globl DrvHook
DrvHook:
    cmpb $0, %cs:DrvHookOn
    jne 1f
    ljmpw *%cs:DrvDosVector
1:
    movl %eax, %cs:DrvCall+0
    movl %ebx, %cs:DrvCall+4
    movl %ecx, %cs:DrvCall+8
    movl %edx, %cs:DrvCall+12
    movl %esi, %cs:DrvCall+16
    movl %edi, %cs:DrvCall+20
    movl %ebp, %cs:DrvCall+24
    movw %ds, %cs:DrvCall+28
    movw %es, %cs:DrvCall+30
    movw %ss, %cs:DrvCallerSs
    movl %esp, %cs:DrvCallerEsp
    movw %cs, %ax
    movw %ax, %ss
    movl $DrvHookStackTop, %esp
    movw %ax, %ds
    movw %ax, %es
    cld
    calll DrvOnDos
    movl %eax, %cs:DrvActionTaken
    movw %cs:DrvCallerSs, %ss
    movl %cs:DrvCallerEsp, %esp
    movl %cs:DrvCall+0, %eax
    movl %cs:DrvCall+4, %ebx
    movl %cs:DrvCall+8, %ecx
    movl %cs:DrvCall+12, %edx
    movl %cs:DrvCall+16, %esi
    movl %cs:DrvCall+20, %edi
    movl %cs:DrvCall+24, %ebp
    movw %cs:DrvCall+28, %ds
    movw %cs:DrvCall+30, %es
    cmpl $0, %cs:DrvActionTaken
    jne 2f
    ljmpw *%cs:DrvDosVector
2:
    # Answer the call: the carry flag goes into the flags that IRET restores.
    pushw %bp
    movw %sp, %bp
    orw $1, 6(%bp)
    cmpl $1, %cs:DrvActionTaken
    je 3f
    andw $0xfffe, 6(%bp)
3:
    popw %bp
    iretw

    .globl DrvSystemBreak
DrvSystemBreak:
    incw %cs:DrvSystemBreakCalls
    iretw

    .globl DrvSystemDeviceError
DrvSystemDeviceError:
    incw %cs:DrvSystemDeviceErrorCalls
    movb $3, %al
    iretw

    # std::uint16_t DrvCallHandler(std::uint32_t vector, std::uint32_t ax, std::uint32_t di)
    .globl DrvCallHandler
DrvCallHandler:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushw %ds
    pushw %es
    movl 8(%ebp), %eax
    movl %eax, %cs:DrvFarTarget
    movw 16(%ebp), %di
    movw 12(%ebp), %ax
    movw $DrvDeviceHeader, %si
    movw %cs, %bp
    movw %sp, %cs:DrvSpBeforeCall
    pushfw
    lcallw *%cs:DrvFarTarget
    movw $0, %cs:DrvReturnedFar
    cmpw %sp, %cs:DrvSpBeforeCall
    je 1f
    movw $1, %cs:DrvReturnedFar
    movw %cs:DrvSpBeforeCall, %sp
1:
    movzwl %ax, %eax
    popw %es
    popw %ds
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl

    # std::uint32_t DrvCallDos(std::uint32_t ax, std::uint32_t bx, std::uint32_t cx, std::uint32_t dx)
    .globl DrvCallDos
DrvCallDos:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movw 8(%ebp), %ax
    movw 12(%ebp), %bx
    movw 16(%ebp), %cx
    movw 20(%ebp), %dx
    pushfw
    lcallw *%cs:DrvDosVector
    movw %dx, %cs:DrvCallDx
    movzwl %ax, %eax
    jnc 1f
    orl $0x10000, %eax
1:
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl

    # std::int32_t DrvExec(const char* path, const void* block)
    # DOS 2 kept no register across EXEC, not even SS:SP; everything the
    # C++ code relies on is put back by hand.
    .globl DrvExec
DrvExec:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushw %ds
    pushw %es
    movl %esp, %cs:DrvExecEsp
    movw %ss, %cs:DrvExecSs
    movl 24(%esp), %edx
    movl 28(%esp), %ebx
    movw $0x4b00, %ax
    int $0x21
    movw %cs:DrvExecSs, %ss
    movl %cs:DrvExecEsp, %esp
    popw %es
    popw %ds
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    movzwl %ax, %eax
    jnc 1f
    negl %eax
1:
    retl
    .code16gcc
    .popsection

    .pushsection .data.drv_interpose, "aw", @progbits
    # A character device's header, for BP:SI of a device-error call.
DrvDeviceHeader:
    .long -1
    .word 0x8000
    .word 0, 0
    .ascii "TESTDEV "
    .popsection
)");

std::uint16_t ReadFarWord(std::uint16_t segment, std::uint16_t offset) {
  std::uint16_t word = 0;
  // ES is put back because compiled code expects it to equal DS. The offset is widened to 32 bits
  // so that any general register can hold the address.
  asm volatile(
      "pushw %%es\n\t"
      "movw %w1, %%es\n\t"
      "movw %%es:(%2), %0\n\t"
      "popw %%es"
      : "=r"(word)
      : "r"(segment), "r"(std::uint32_t{offset})
      : "memory");
  return word;
}

void WriteFarWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t word) {
  asm volatile(
      "pushw %%es\n\t"
      "movw %w0, %%es\n\t"
      "movw %w2, %%es:(%1)\n\t"
      "popw %%es"
      :
      : "r"(segment), "r"(std::uint32_t{offset}), "r"(word)
      : "memory");
}

std::uint32_t ReadVector(std::uint8_t number) {
  // Entries are 4 bytes, offset first: vector 0x23 has its offset at 0x8C and its segment at 0x8E.
  const auto at = static_cast<std::uint16_t>(4u * number);
  return (std::uint32_t{ReadFarWord(0, static_cast<std::uint16_t>(at + 2u))} << 16) |
         ReadFarWord(0, at);
}
