// SPDX-License-Identifier: MIT
// The random source: a 16-bit linear congruential generator with a fixed
// start, so that every run draws the same numbers. The oscillator's random
// walk and the block events share the one instance. The order of their
// draws is part of the sound.
#pragma once

#include <cstdint>

#include "common/int16.hpp"

struct RandomSource {
  Int16 Seed = 13;
  Int16 Multiplier = 5377;  // lowered by MultiplierDrift every 1,000 blocks
  Int16 Increment = 13849;
};

// What the block events take off the multiplier every 1,000 blocks.
inline constexpr Int16 MultiplierDrift = 77;

// The seed that follows `seed`.
inline Int16 NextSeed(const RandomSource& random, Int16 seed) {
  return Add(Mul(seed, random.Multiplier), random.Increment);
}

// The seed as a draw reads it: as signed, shifted up by 32,768 into
// 0..65,535, which is the same as inverting its top bit and reading it as
// unsigned.
inline std::uint16_t Shifted(Int16 seed) {
  return static_cast<std::uint16_t>(Bits(seed) ^ 0x8000u);
}

// The number in 0..n-1 that a draw gives when it leaves `seed`. n must
// be positive.
inline Int16 DrawnFrom(Int16 seed, Int16 n) {
  return static_cast<Int16>(Shifted(seed) % static_cast<std::uint16_t>(n));
}

// Advances the seed once, and returns a number in 0..n-1. n must be
// positive.
inline Int16 Draw(RandomSource& random, Int16 n) {
  random.Seed = NextSeed(random, random.Seed);
  return DrawnFrom(random.Seed, n);
}
