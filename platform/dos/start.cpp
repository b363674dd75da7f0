// The start of a .COM program built with g++ -m16: DOS jumps to offset
// 100h with CS, DS, ES and SS on the one segment and SP near its top.
// The compiler's code uses 32-bit registers with 16-bit segments, so the
// upper half of ESP must be 0 and the direction flag clear; the bss must be
// zeroed by hand. The linker script (com.ld) puts this code first.
#include <cstddef>
#include <cstdint>

// Checks that DOS gave the program 3000h paragraphs, 192 KiB: its own
// 64 KiB segment and the two after it, which hold the tables of the
// oscillator's walk (OsTablesEndParagraph in os_table.hpp). The program
// segment prefix holds, at offset 2, the segment just past the memory.
// Ends with DOS error 8, not enough memory, without a word if not.
// Then sets up the stack and the bss and runs main; its return value, if
// it returns, is the exit status.
asm(R"(
    .pushsection .text.start, "ax", @progbits
    .code16
    .globl _start
_start:
    cld
    movw %cs:2, %ax
    movw %cs, %bx
    subw %bx, %ax
    cmpw $0x3000, %ax
    jae 1f
    movw $0x4c08, %ax
    int $0x21
1:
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

// What the compiler and the standard library's algorithms call for block
// copies and fills, since no C library is linked. ES is the program's one segment, as DS is, and
// the direction flag is clear. The names and parameters are the C library's.
// Both move four bytes an iteration, then what is left byte by byte: the
// copies of the output path are whole multiples of four.
// NOLINTBEGIN(readability-identifier-naming,bugprone-easily-swappable-parameters)
extern "C" void* memset(void* to, int value, std::size_t count) {
  void* at = to;
  std::size_t words = count / 4;
  const std::uint32_t pattern = (static_cast<std::uint32_t>(value) & 0xFFu) * 0x01010101u;
  asm volatile("rep stosl\n\tmovl %3, %%ecx\n\trep stosb"
               : "+D"(at), "+c"(words)
               : "a"(pattern), "rm"(count % 4)
               : "memory");
  return to;
}

extern "C" void* memcpy(void* to, const void* from, std::size_t count) {
  void* at = to;
  std::size_t words = count / 4;
  asm volatile("rep movsl\n\tmovl %3, %%ecx\n\trep movsb"
               : "+D"(at), "+S"(from), "+c"(words)
               : "rm"(count % 4)
               : "memory");
  return to;
}

// Copies from the end down when the destination overlaps the source from
// above; the direction flag is clear again afterwards.
extern "C" void* memmove(void* to, const void* from, std::size_t count) {
  auto* at = static_cast<unsigned char*>(to);
  const auto* source = static_cast<const unsigned char*>(from);
  if (at <= source || at >= source + count) return memcpy(to, from, count);
  at += count - 1;
  source += count - 1;
  asm volatile("std\n\trep movsb\n\tcld" : "+D"(at), "+S"(source), "+c"(count) : : "memory");
  return to;
}
// NOLINTEND(readability-identifier-naming,bugprone-easily-swappable-parameters)
