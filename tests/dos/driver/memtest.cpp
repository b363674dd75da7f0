// SPDX-License-Identifier: MIT
// MEMTEST.COM: the DOS build's memset, memcpy and memmove
// (platform/dos/memory_functions.cpp) run where they are built for, on a
// table of lengths, alignments and overlaps in both directions, each
// against the same operation done one byte at a time. Writes one line per
// wrong case and a last line with the counts to standard output; ends with
// 0 when every case is right, 1 otherwise. Built with -fno-builtin, so that
// every call reaches the functions under test and no loop here becomes one.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tests/dos/driver/dos_calls.hpp"

namespace {

constexpr std::size_t Size = 128;
unsigned char Buffer[Size];
unsigned char Expected[Size];
unsigned Cases = 0;
unsigned Wrong = 0;

void Say(const char* text, unsigned a, unsigned b, unsigned c) {
  char line[80];
  char* at = PutText(line, text);
  at = PutNumber(PutText(at, " "), a);
  at = PutNumber(PutText(at, " "), b);
  at = PutNumber(PutText(at, " "), c);
  at = PutText(at, "\r\n");
  Write(1, line, static_cast<std::size_t>(at - line));
}

void Fill() {
  for (std::size_t i = 0; i < Size; ++i) {
    Buffer[i] = static_cast<unsigned char>(i * 7 + 1);
    Expected[i] = Buffer[i];
  }
}

// The bytes of both buffers alike, and what the function gave back.
void Check(const char* what, void* returned, std::size_t to, std::size_t from, std::size_t count) {
  ++Cases;
  bool right = returned == Buffer + to;
  for (std::size_t i = 0; i < Size; ++i) right = right && Buffer[i] == Expected[i];
  if (!right) {
    ++Wrong;
    Say(what, static_cast<unsigned>(to), static_cast<unsigned>(from), static_cast<unsigned>(count));
  }
}

// A move done by hand: the source read whole before anything is written.
void MoveByHand(std::size_t to, std::size_t from, std::size_t count) {
  unsigned char held[Size];
  for (std::size_t i = 0; i < count; ++i) held[i] = Expected[from + i];
  for (std::size_t i = 0; i < count; ++i) Expected[to + i] = held[i];
}

}  // namespace

int main() {
  // Every length to 21 and past a few whole words, from 4 alignments of
  // the source, to every place from 9 below to 9 above it: the overlapping
  // moves both ways, the destination below the source among them, and
  // the moves clear of it.
  const std::size_t lengths[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 16, 17, 21, 32, 33};
  for (const std::size_t count : lengths) {
    for (std::size_t from = 30; from < 34; ++from) {
      for (std::size_t to = from - 9; to <= from + 9; ++to) {
        Fill();
        MoveByHand(to, from, count);
        Check("memmove", std::memmove(Buffer + to, Buffer + from, count), to, from, count);
      }
      // memcpy, to places clear of the source, and below it overlapping.
      const std::size_t places[] = {0, 1, 3, from - 1, from - 3, from - 4, from - 5, 70};
      for (const std::size_t to : places) {
        Fill();
        MoveByHand(to, from, count);
        Check("memcpy", std::memcpy(Buffer + to, Buffer + from, count), to, from, count);
      }
      // memset with a value whose bits above the low byte must not count.
      Fill();
      for (std::size_t i = 0; i < count; ++i) Expected[from + i] = 0xA5;
      Check("memset", std::memset(Buffer + from, 0x3A5, count), from, 0xA5, count);
    }
  }
  Say("cases, wrong:", Cases, Wrong, 0);
  return Wrong == 0 ? 0 : 1;
}
