// SPDX-License-Identifier: MIT
// The tone's state: the record that the oscillator's step, its block
// regimes and the block events all act on.
#pragma once

#include "common/int16.hpp"

struct ToneState {
  Int16 Level = 0;
  Int16 Balance = 0;  // lowered by Pace per byte, raised by Span per unit moved
  Int16 Span = 17;
  Int16 Pace = 3;
  Int16 Direction = 1;  // +1 rising, -1 falling, 0 held
  bool Steady = true;   // false: Span and Pace random-walk with every byte
  Int16 UpperBound = 32000;
  Int16 LowerBound = -32000;
};
