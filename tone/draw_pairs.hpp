// SPDX-License-Identifier: MIT
// A walking byte's two draws as one. The steps they give Span and Pace
// depend only on the seed before them. So two tables, made for the
// generator's multiplier and increment, give both. And two steps of the
// generator are one step of another.
#pragma once

#include <cstdint>

#include "common/int16.hpp"
#include "tone/random_source.hpp"

// The system's own header, named alone: the build puts its folder on the
// include path. It is platform/dos/os_table.hpp on MS-DOS and
// platform/hosted/os_table.hpp on every other system (platform/platform.hpp).
#include "os_table.hpp"

// The generator's steps are made on t, the seed with its top bit inverted
// (Shifted). A draw reads t as it is. If seed' = seed * M + I, then t' =
// t * M + J, with J = I + 32,768 * (1 - M). That is I + 32,768 * (M + 1)
// modulo 65,536, since 32,768 * 2 * M is 0 there. Two steps are t'' = t *
// M * M + J * (M + 1). This is the step of the generator over a walking
// byte's two draws. Its multiplier and increment are carried in 32 bits,
// of which only the low 16 count.
struct PairStep {
  std::uint32_t Multiplier;  // M * M
  std::uint32_t Increment;   // J * (M + 1)
};

// The tables of the steps, indexed by the t of a byte's first draw. The
// span's, table 0, holds t modulo 5, less 2. The pace's, table 1, holds
// the same of t * M + J.
inline constexpr int SpanSteps = 0;
inline constexpr int PaceSteps = 1;

// Makes the tables for `random`'s multiplier, which must be odd, and its
// increment, unless they were the last made. Makes them reachable.
// Returns the generator's step over a byte's two draws.
PairStep MakeDrawTables(const RandomSource& random);

// The t of the first draw from `random`'s seed.
std::uint16_t FirstT(const RandomSource& random);

// The source's seed at the end of a walk by pairs: the one its last draw
// left. It is found from `t`, the t of the first draw that would come
// next, by taking the generator one step back. So `random`'s multiplier
// must be odd. An even one has no inverse modulo 65,536.
Int16 SeedAfter(std::uint16_t t, const RandomSource& random);

// The walk's steps for the byte's two draws from `t`. Each is read where
// it is added, so that the two need only one register between them.
inline Int16 SpanStepAt(std::uint16_t t) { return OsTableAt<SpanSteps>(t); }
inline Int16 PaceStepAt(std::uint16_t t) { return OsTableAt<PaceSteps>(t); }

// Moves `t` on to the next byte's first draw.
inline void NextPair(const PairStep& pair, std::uint16_t& t) {
  t = static_cast<std::uint16_t>(t * pair.Multiplier + pair.Increment);
}
