// SPDX-License-Identifier: MIT
// The memory that the test driver leaves the program it runs, and the
// look at DOS's chain of memory arenas after the run. The program's block
// is followed by a guard: a block of the driver's own, filled with a
// pattern that nothing of the program makes, so that a program which
// reaches past the memory DOS gave it (and its start checked) spoils the
// pattern or the guard's arena header, where at the top of conventional
// memory it would write unseen.
#pragma once

#include <cstdint>

// The guard's size, in paragraphs of 16 bytes: a whole segment of 64 KiB,
// as one of the walk's tables takes. Its arena header is the paragraph
// right after the program's memory.
inline constexpr std::uint16_t GuardParagraphs = 0x1000;

// The blocks the driver takes for a run, by segment, 0 for none.
struct DrvMemory {
  std::uint16_t Hole = 0;   // given back before the run, for the program's environment
  std::uint16_t Taken = 0;  // everything between the hole and the program's block
  std::uint16_t Guard = 0;
  std::uint16_t GuardHeader[8] = {};  // the guard's arena header, as DOS made it
};

// Leaves the program `paragraphs` of memory (0: all that is free but the
// guard), as the largest free block, with the guard right after it, and
// a hole of 4 KiB below it that DOS fills with the program's copy of the
// environment (DOS takes the first block that fits for that, and the
// largest for a .COM program). Says whether it could.
bool LeaveMemory(DrvMemory& memory, std::uint16_t paragraphs);

// Whether the guard still holds its pattern and its arena header. A
// header that the program spoilt is put back, so that DOS, which walks the
// chain as the program ends, can end it; a real DOS would halt. Calls no
// DOS function, so that the hook may use it as the program ends.
bool GuardHeld(const DrvMemory& memory);

// Gives back what LeaveMemory took.
void GiveBackMemory(DrvMemory& memory);

// DOS's chain of arenas, each a paragraph before its block: a signature
// ('M', or 'Z' for the last), the owner's program segment prefix (0:
// free) and the block's size.
struct DrvArena {
  std::uint16_t Segment;
  std::uint8_t Signature;
  std::uint16_t Owner;
  std::uint16_t Size;
};

struct DrvArenas {
  static constexpr unsigned Most = 32;
  DrvArena Arena[Most];
  unsigned Count = 0;
  bool Ends = false;  // the chain ended with a 'Z' within Most arenas, every signature right
};

// Reads the chain from its first arena, as DOS keeps it, after a request
// for more memory than there is, on which DOS joins free neighbours.
void ReadArenas(DrvArenas& arenas);

// The same arenas, each with the same owner and size.
bool SameArenas(const DrvArenas& before, const DrvArenas& after);
