// The random source: a 16-bit linear congruential generator with a fixed
// start, so that every run draws the same numbers. The oscillator's random
// walk and the block events share the one instance; the order of their draws
// is part of the sound.
#pragma once

#include "common/int16.hpp"

struct RandomSource {
  Int16 Seed = 13;
  Int16 Multiplier = 5377;  // lowered by the block events every 1,000 blocks
  Int16 Increment = 13849;
};

// Advances the seed once and returns a number in 0..n-1; n must be positive.
// The seed is read as signed and shifted up by 32,768, which is the same as
// inverting its top bit and reading it as unsigned.
inline Int16 Draw(RandomSource& random, Int16 n) {
  random.Seed = Add(Mul(random.Seed, random.Multiplier), random.Increment);
  const unsigned t = Bits(random.Seed) ^ 0x8000u;
  return static_cast<Int16>(t % static_cast<unsigned>(n));
}
