// SPDX-License-Identifier: MIT
// STEPTEST.COM: the oscillator's block form, StepBytes, held to its
// literal form, StepByte, as the DOS build compiles them, the walk's
// tables in the segments after the program's (platform/dos/os_table.hpp):
// the edge states and the sweep of random states that the host's tests
// run (tone/oscillator_against_literal_test.hpp), each compared byte for byte and
// in every field of the state after it. The sweep runs as on the host;
// the edge states run for shorter lengths, since some make the literal
// form catch up 32,768 times a byte, about 6 instructions each here: the
// host's lengths would take 7,000 million instructions, 7 times the rest.
// Writes one line for each of the first wrong runs and a last line with
// the counts to standard output; ends with 0 when every run is right, 1
// otherwise.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>

#include "tests/dos/driver/dos_calls.hpp"
#include "tone/oscillator.hpp"
#include "tone/oscillator_against_literal_test.hpp"

namespace {

constexpr std::size_t EdgeLengthsOnDos[] = {0, 1, 2, 3, 17, 300};
constexpr std::size_t Longest = SweptLengthLimit;
static_assert(EdgeLengthsOnDos[std::size(EdgeLengthsOnDos) - 1] <= Longest);
std::uint8_t Literal[Longest];
std::uint8_t Block[Longest];

unsigned EdgeRuns = 0;
unsigned SweptRuns = 0;
unsigned Wrong = 0;
constexpr unsigned LinesOfWrongRuns = 20;

// The first byte at which the two forms differ, or `count`.
std::size_t FirstDifference(std::size_t count) {
  std::size_t at = 0;
  while (at < count && Literal[at] == Block[at]) ++at;
  return at;
}

char* PutBits(char* at, Int16 value) { return PutNumber(at, Bits(value)); }

// "wrong KIND NUMBER: LENGTH bytes, first difference at BYTE, from" (BYTE
// is LENGTH when the bytes are alike and the state after them is not) and
// the starting state's fields as 16-bit patterns, in ToneState's order and
// then RandomSource's.
void SayWrong(const char* kind, unsigned number, std::size_t count, std::size_t byte,
              const Generator& g) {
  char line[200];
  char* at = PutText(line, "wrong ");
  at = PutNumber(PutText(PutText(at, kind), " "), number);
  at = PutNumber(PutText(at, ": "), static_cast<std::uint32_t>(count));
  at = PutNumber(PutText(at, " bytes, first difference at "), static_cast<std::uint32_t>(byte));
  at = PutText(at, ", from");
  const Int16 fields[] = {g.Tone.Level,        g.Tone.Balance,    g.Tone.Span,
                          g.Tone.Pace,         g.Tone.Direction,  Int16{g.Tone.Steady},
                          g.Tone.UpperBound,   g.Tone.LowerBound, g.Random.Seed,
                          g.Random.Multiplier, g.Random.Increment};
  for (const Int16 field : fields) at = PutBits(PutText(at, " "), field);
  at = PutText(at, "\r\n");
  Write(1, line, static_cast<std::size_t>(at - line));
}

// Runs `count` steps from `start` both ways, as one StepBytes call and as
// as many literal steps.
void Compare(const char* kind, unsigned number, const Generator& start, std::size_t count) {
  Generator literal = start;
  for (std::size_t i = 0; i < count; ++i) Literal[i] = StepByte(literal.Tone, literal.Random);
  Generator block = start;
  StepBytes(block.Tone, block.Random, std::span<std::uint8_t>(Block, count));
  const std::size_t byte = FirstDifference(count);
  if (byte == count && AlikeStates(literal, block)) return;
  if (Wrong++ < LinesOfWrongRuns) SayWrong(kind, number, count, byte, start);
}

void CompareEdge(const Generator& start) {
  for (const std::size_t count : EdgeLengthsOnDos) Compare("edge", EdgeRuns++, start, count);
}

}  // namespace

int main() {
  // The edge states in groups that share a random source, since the walk
  // makes its tables anew when the source changes.
  for (const Generator& edge : EdgeStates) CompareEdge(edge);
  for (const RandomSource& alike : AlikeWalks) {
    for (const Generator& edge : EdgeStates) CompareEdge(Walking(edge, alike));
  }
  for (const RandomSource& other : OtherIncrements) {
    for (const Generator& edge : EdgeStates) CompareEdge(Walking(edge, other));
  }
  Sweep sweep;
  for (unsigned group = 0; group < SweptSources; ++group) {
    const RandomSource random = SweptSource(sweep);
    for (unsigned i = 0; i < SweptStatesEach; ++i) {
      const Generator start = SweptState(sweep, random);
      Compare("swept", SweptRuns++, start, SweptLength(sweep));
    }
  }
  char line[80];
  char* at = PutNumber(PutText(line, "edge runs "), EdgeRuns);
  at = PutNumber(PutText(at, ", swept runs "), SweptRuns);
  at = PutNumber(PutText(at, ", wrong "), Wrong);
  at = PutText(at, "\r\n");
  Write(1, line, static_cast<std::size_t>(at - line));
  return Wrong == 0 ? 0 : 1;
}
