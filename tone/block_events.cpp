// SPDX-License-Identifier: MIT
#include "tone/block_events.hpp"

void EndBlock(ToneState& tone, RandomSource& random, Int16 blockNumber) {
  // Every test draws its number whether or not an earlier one fired.
  if (Draw(random, 51) == 0) {
    tone.Pace = static_cast<Int16>(Draw(random, 50) + 2);
    tone.Span = static_cast<Int16>(Draw(random, 50) + 2);
  }
  if (Draw(random, 211) == 0) tone.Direction = 0;
  if (Draw(random, 173) == 0) tone.Direction = 1;
  if (Draw(random, 241) == 0) tone.Steady = !tone.Steady;

  // After this block's draws, so the drift first shows in the next block.
  if (blockNumber % 1000 == 0) random.Multiplier = Sub(random.Multiplier, MultiplierDrift);
}
