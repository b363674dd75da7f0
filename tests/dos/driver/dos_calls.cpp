// SPDX-License-Identifier: MIT
#include "tests/dos/driver/dos_calls.hpp"

// On failure AX holds an error code, which could pass for a handle; only the carry flag tells them
// apart.
int Create(const char* path) {
  DosRegisters r{0x3C00, 0, 0, Offset(path)};
  return CallDos(r) ? -1 : r.Ax;
}

void Write(std::uint16_t handle, const char* text, std::size_t length) {
  DosRegisters r{0x4000, handle, static_cast<std::uint16_t>(length), Offset(text)};
  CallDos(r);
}

void Close(std::uint16_t handle) {
  DosRegisters r{0x3E00, handle, 0, 0};
  CallDos(r);
}

std::uint16_t Duplicate(std::uint16_t handle) {
  DosRegisters r{0x4500, handle, 0, 0};
  CallDos(r);
  return r.Ax;
}

// DOS closes `onto` first if it is open, then makes it refer to the same open file as `from`.
void ForceDuplicate(std::uint16_t from, std::uint16_t onto) {
  DosRegisters r{0x4600, from, onto, 0};
  CallDos(r);
}

bool ShrinkToStack() {
  std::uint16_t top = 0;
  asm("movw $__stack_top, %0" : "=r"(top));
  // Rounded up, so that a partly used last paragraph stays the driver's: a top of FFFEh gives
  // 1000h paragraphs. The sum is wider than 16 bits and does not wrap.
  const auto paragraphs = static_cast<std::uint16_t>((top + 15u) / 16u);
  std::uint16_t ax = 0x4A00;
  bool carry = false;
  asm volatile("int $0x21" : "+a"(ax), "=@ccc"(carry) : "b"(paragraphs) : "memory");
  return !carry;
}

std::uint16_t Allocate(std::uint16_t paragraphs) {
  DosRegisters r{0x4800, paragraphs, 0, 0};
  return CallDos(r) ? 0 : r.Ax;
}

// No block can have FFFFh paragraphs, so this takes no memory.
std::uint16_t LargestFree() {
  DosRegisters r{0x4800, 0xFFFF, 0, 0};
  CallDos(r);  // refused, with the largest block there is in BX
  return r.Bx;
}

// AH=49h wants the block's segment in ES, which the compiled code relies on, so ES is saved around
// the call.
void GiveBack(std::uint16_t segment) {
  std::uint16_t ax = 0x4900;
  asm volatile(
      "pushw %%es\n\t"
      "movw %1, %%es\n\t"
      "int $0x21\n\t"
      "popw %%es"
      : "+a"(ax)
      : "b"(segment)
      : "memory");
}

std::uint16_t FirstArena() {
  std::uint16_t first = 0;
  // AH=52h answers in ES:BX, so the word must be read before ES is restored.
  asm volatile(
      "pushw %%es\n\t"
      "movb $0x52, %%ah\n\t"
      "int $0x21\n\t"
      "movw %%es:-2(%%bx), %%bx\n\t"
      "popw %%es"
      : "=b"(first)
      :
      : "ax", "memory");
  return first;
}

// The closing zero is not copied; the caller keeps the end by the pointer returned and must have
// room.
char* PutText(char* at, const char* text) {
  while (*text != '\0') *at++ = *text++;
  return at;
}

char* PutNumber(char* at, std::uint32_t number) {
  // Ten digits hold the largest 32-bit number, 4294967295.
  char digits[10];
  int count = 0;
  // The digits come out lowest first, 192 as 2, 9, 1, and are then copied backwards; testing after
  // the step gives 0 its one digit.
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  while (count > 0) *at++ = digits[--count];
  return at;
}
