// SPDX-License-Identifier: MIT
#include "tests/dos/driver/arena.hpp"

#include "tests/dos/driver/dos_calls.hpp"
#include "tests/dos/driver/interpose.hpp"

namespace {

// A word that no table of the walk holds (their bytes are -2..2) and no
// code of the program is made of: A5h and 5Ah.
constexpr std::uint16_t GuardWord = 0x5AA5;

// Each paragraph of the guard, from its first, as segment:0 to 15.
template <typename Each>
bool ForEachGuardWord(std::uint16_t guard, Each each) {
  for (std::uint16_t paragraph = 0; paragraph < GuardParagraphs; ++paragraph) {
    const auto segment = static_cast<std::uint16_t>(guard + paragraph);
    for (std::uint16_t offset = 0; offset < 16; offset = static_cast<std::uint16_t>(offset + 2))
      if (!each(segment, offset)) return false;
  }
  return true;
}

}  // namespace

// The blocks, from low to high memory: the hole, then the block taken,
// then the program's and the guard, which end the largest free block.
// Allocate takes the first free block that fits, from its start, and
// every block has a paragraph of its own before it, its arena header.
// Left all the memory, the program needs no hole: DOS takes its
// environment from the start of the program's block.
bool LeaveMemory(DrvMemory& memory, std::uint16_t paragraphs) {
  const bool all = paragraphs == 0;
  if (!all) memory.Hole = Allocate(256);
  const std::uint32_t largest = LargestFree();
  const std::uint32_t least = (all ? 1u : paragraphs + 3u) + GuardParagraphs + 1u;
  if ((!all && memory.Hole == 0) || largest < least) {
    GiveBackMemory(memory);
    return false;
  }
  const auto programs =
      static_cast<std::uint16_t>(all ? largest - GuardParagraphs - 1u : paragraphs);
  if (!all)
    memory.Taken = Allocate(static_cast<std::uint16_t>(largest - programs - 2u - GuardParagraphs));
  const std::uint16_t program = Allocate(programs);
  memory.Guard = Allocate(GuardParagraphs);
  if (program != 0) GiveBack(program);
  if (memory.Hole != 0) GiveBack(memory.Hole);
  memory.Hole = 0;
  if ((!all && memory.Taken == 0) || program == 0 || memory.Guard != program + programs + 1u) {
    GiveBackMemory(memory);
    return false;
  }
  ForEachGuardWord(memory.Guard, [](std::uint16_t segment, std::uint16_t offset) {
    WriteFarWord(segment, offset, GuardWord);
    return true;
  });
  const auto header = static_cast<std::uint16_t>(memory.Guard - 1u);
  for (std::uint16_t word = 0; word < 8; ++word)
    memory.GuardHeader[word] = ReadFarWord(header, static_cast<std::uint16_t>(2u * word));
  return true;
}

bool GuardHeld(const DrvMemory& memory) {
  if (memory.Guard == 0) return false;
  bool held = true;
  const auto header = static_cast<std::uint16_t>(memory.Guard - 1u);
  for (std::uint16_t word = 0; word < 8; ++word) {
    const auto offset = static_cast<std::uint16_t>(2u * word);
    if (ReadFarWord(header, offset) == memory.GuardHeader[word]) continue;
    held = false;
    WriteFarWord(header, offset, memory.GuardHeader[word]);
  }
  return ForEachGuardWord(memory.Guard,
                          [](std::uint16_t segment, std::uint16_t offset) {
                            return ReadFarWord(segment, offset) == GuardWord;
                          }) &&
         held;
}

void GiveBackMemory(DrvMemory& memory) {
  if (memory.Hole != 0) GiveBack(memory.Hole);
  if (memory.Guard != 0) GiveBack(memory.Guard);
  if (memory.Taken != 0) GiveBack(memory.Taken);
  memory = DrvMemory{};
}

void ReadArenas(DrvArenas& arenas) {
  LargestFree();
  arenas.Count = 0;
  arenas.Ends = false;
  std::uint16_t segment = FirstArena();
  while (arenas.Count < DrvArenas::Most) {
    const auto signature = static_cast<std::uint8_t>(ReadFarWord(segment, 0) & 0xFFu);
    if (signature != 'M' && signature != 'Z') return;
    const DrvArena arena{segment, signature, ReadFarWord(segment, 1), ReadFarWord(segment, 3)};
    arenas.Arena[arenas.Count++] = arena;
    if (signature == 'Z') {
      arenas.Ends = true;
      return;
    }
    segment = static_cast<std::uint16_t>(segment + arena.Size + 1u);
  }
}

bool SameArenas(const DrvArenas& before, const DrvArenas& after) {
  if (!before.Ends || !after.Ends || before.Count != after.Count) return false;
  for (unsigned i = 0; i < before.Count; ++i) {
    const DrvArena& a = before.Arena[i];
    const DrvArena& b = after.Arena[i];
    if (a.Segment != b.Segment || a.Signature != b.Signature || a.Owner != b.Owner ||
        a.Size != b.Size)
      return false;
  }
  return true;
}
