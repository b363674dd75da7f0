// SPDX-License-Identifier: MIT
// The tables of a walking byte's two draws, made for the multiplier and
// increment in force when the walk meets them. They are indexed by the t
// of the byte's first draw, t1. The second draw's t is t1 * M + J. The
// span's table is the same for every generator, and is made once.
#include "tone/draw_pairs.hpp"

#include <cstdint>

#include "common/int16.hpp"
#include "tone/step_rules.hpp"

// The system's own header, named alone: the build puts its folder on the
// include path. It is platform/dos/os_table.hpp on MS-DOS and
// platform/hosted/os_table.hpp on every other system (platform/platform.hpp).
#include "os_table.hpp"

namespace {

// The seed whose t is `t`: t with its top bit inverted back.
inline Int16 SeedOfT(std::uint32_t t) {
  return FromBits(static_cast<std::uint16_t>((t & 0xFFFFu) ^ 0x8000u));
}

// The walk's step from the draw whose t is `t`.
inline std::int8_t StepOfT(std::uint32_t t) {
  return static_cast<std::int8_t>(StepOfDraw(SeedOfT(t)));
}

// t's increment, J, from the generator's (see PairStep).
std::uint32_t IncrementOfT(std::uint32_t multiplier, std::uint32_t increment) {
  return increment + ((multiplier + 1u) << 15u);
}

// Which tables hold their steps, and for which multiplier and increment.
bool SpanStepsMade = false;
bool PaceStepsMade = false;
std::uint16_t MadeMultiplier = 0;
std::uint16_t MadeIncrement = 0;

void MakeSpanSteps() {
  for (std::uint32_t t1 = 0; t1 < 0x10000u; ++t1)
    OsTablePut(SpanSteps, static_cast<std::uint16_t>(t1), StepOfT(t1));
}

// Going through t1 in order, the second draw's t grows by M. So the table
// costs additions only.
void MakePaceSteps(const RandomSource& random) {
  const std::uint32_t multiplier = Bits(random.Multiplier);
  std::uint32_t second = IncrementOfT(multiplier, Bits(random.Increment));
  for (std::uint32_t t1 = 0; t1 < 0x10000u; ++t1) {
    OsTablePut(PaceSteps, static_cast<std::uint16_t>(t1), StepOfT(second));
    second += multiplier;
  }
}

}  // namespace

PairStep MakeDrawTables(const RandomSource& random) {
  OsTablesOpen();
  const std::uint32_t m = Bits(random.Multiplier);
  const std::uint32_t j = IncrementOfT(m, Bits(random.Increment));
  if (!SpanStepsMade) {
    MakeSpanSteps();
    SpanStepsMade = true;
  }
  if (!PaceStepsMade || MadeMultiplier != Bits(random.Multiplier) ||
      MadeIncrement != Bits(random.Increment)) {
    MakePaceSteps(random);
    PaceStepsMade = true;
    MadeMultiplier = Bits(random.Multiplier);
    MadeIncrement = Bits(random.Increment);
  }
  return {m * m, j * (m + 1u)};
}

std::uint16_t FirstT(const RandomSource& random) {
  const std::uint32_t m = Bits(random.Multiplier);
  return static_cast<std::uint16_t>(Shifted(random.Seed) * m +
                                    IncrementOfT(m, Bits(random.Increment)));
}

Int16 SeedAfter(std::uint16_t t, const RandomSource& random) {
  // `t` is the next first draw's: u * M + J, from the last draw's u. So u
  // is (t - J) times the inverse of M, which an odd M has modulo 65,536.
  // Each round of Newton's x * (2 - M * x) doubles the bits in which x is
  // that inverse. It starts from M, its own inverse in the low three bits.
  const std::uint32_t m = Bits(random.Multiplier);
  std::uint32_t inverse = m;
  for (int round = 0; round < 3; ++round) inverse *= 2u - m * inverse;
  return SeedOfT((t - IncrementOfT(m, Bits(random.Increment))) * inverse);
}
