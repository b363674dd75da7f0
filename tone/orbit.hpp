// SPDX-License-Identifier: MIT
// A walking byte's two draws as running sums along the generator's orbit.
// The steps they give Span and Pace depend only on the seed before them,
// and two steps of the generator are one step of another. That step keeps
// the parity of what it steps, so its orbits have at most 32,768 places,
// and a walk stays on the orbit it starts on: a block's events draw 4 or 6
// times, 2 or 3 of its steps. Two tables hold, at each place of the
// orbit, the sum of the span's and of the pace's steps before it. A rate
// at any place is then a base plus the table's entry.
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
// byte's two draws. M * M is odd and J * (M + 1) even, so the step keeps
// t's parity. Its multiplier and increment are carried in 32 bits, of
// which only the low 16 count.
struct PairStep {
  std::uint32_t Multiplier;  // M * M
  std::uint32_t Increment;   // J * (M + 1)
};

// The orbit that the tables hold, and the place of a walk on it. Place 0
// is the first t met when the tables were made. Place p holds, modulo
// 65,536, the sum of the steps of the places 0..p-1. A short orbit is
// held as several laps of itself, which are then the orbit here. The
// totals are the sums over the whole orbit, the entry that place Length
// would hold: at the orbit's end the walk adds them to its bases and goes
// on from place 0.
struct Orbit {
  std::uint32_t Length;  // a power of two, 1..32,768
  std::uint32_t Place;
  std::uint16_t SpanTotal;
  std::uint16_t PaceTotal;
};

// The tables' entries are addressed by their offset, PlaceStep for each
// place, the same in both tables: a 16-bit entry's address in a table of
// its own on MS-DOS, and its index among both tables' entries side by
// side on every other system.
inline constexpr std::uint16_t PlaceStep = 2;
inline std::uint16_t OffsetOf(std::uint32_t place) {
  return static_cast<std::uint16_t>(place * PlaceStep);
}

// The span's running sums are table 0, the pace's table 1.
inline constexpr int SpanSums = 0;
inline constexpr int PaceSums = 1;

// The sums at the place whose offset is `offset`, or `ahead` places after
// it.
template <std::uint16_t ahead = 0>
inline std::uint16_t SpanSumAt(std::uint16_t offset) {
  return OsTableAt<SpanSums, static_cast<std::uint16_t>(ahead * PlaceStep)>(offset);
}
template <std::uint16_t ahead = 0>
inline std::uint16_t PaceSumAt(std::uint16_t offset) {
  return OsTableAt<PaceSums, static_cast<std::uint16_t>(ahead * PlaceStep)>(offset);
}

// `value` less the pace's sum at the place whose offset is `offset`, or
// `ahead` places after it, modulo 65,536.
template <std::uint16_t ahead = 0>
inline std::uint16_t LessPaceSumAt(std::uint16_t value, std::uint16_t offset) {
  return OsLessTableAt<PaceSums, static_cast<std::uint16_t>(ahead * PlaceStep)>(value, offset);
}

// The orbit's places in windows of WindowPlaces each, the last one
// perhaps shorter. A window's sums lie within Width units above Least,
// counted modulo 65,536, at every place from its first to the next
// window's first, that one included.
inline constexpr std::uint32_t WindowPlaces = 128;
struct Window {
  std::uint16_t Least;
  std::uint16_t Width;
};

// For `random`'s multiplier, which must be odd, and its increment: the
// orbit of the t of the first draw from its seed, and that t's place. The
// tables are made for it unless they hold it already. Makes them
// reachable.
Orbit EnterOrbit(const RandomSource& random);

// The window of the span's sums, or of the pace's, that holds `place`.
Window SpanWindowOf(std::uint32_t place);
Window PaceWindowOf(std::uint32_t place);

// The source's seed at the end of a walk that stopped before `place` of
// the orbit that the tables hold: the one its last draw left. `random`
// must be the source that entered the orbit. The place is kept, so that
// the next walk, a block's events later, finds its own from it in a few
// steps (EnterOrbit).
Int16 SeedBefore(std::uint32_t place, const RandomSource& random);
