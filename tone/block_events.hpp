// SPDX-License-Identifier: MIT
// The chance events between blocks: re-roll pace and span, hold the level,
// set it rising, switch the random walk, and drift the generator's
// multiplier every 1,000 blocks.
#pragma once

#include "common/int16.hpp"
#include "tone/random_source.hpp"
#include "tone/tone_state.hpp"

// Runs after block `blockNumber` (1..16,384) has been written. Draws four
// numbers, or six when the re-roll fires.
void EndBlock(ToneState& tone, RandomSource& random, Int16 blockNumber);
