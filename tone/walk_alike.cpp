// SPDX-License-Identifier: MIT
// The walk whose every draw is alike.
#include "tone/walk_alike.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "common/int16.hpp"
#include "tone/step_rules.hpp"

namespace {

// Every byte value in order, twice over, upward and downward.
constexpr std::array<std::uint8_t, 512> BytesInOrder(bool upward) {
  std::array<std::uint8_t, 512> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto value = static_cast<std::uint8_t>(i & 0xFFu);
    bytes[i] = upward ? value : static_cast<std::uint8_t>(0xFFu - value);
  }
  return bytes;
}
constexpr std::array<std::uint8_t, 512> Rising = BytesInOrder(true);
constexpr std::array<std::uint8_t, 512> Falling = BytesInOrder(false);

// The bytes of a level that moves from `level` by `direction` each byte,
// beginning with the byte after it. They are copied from the table of
// byte values in that direction, from the next byte's place. They are
// copied again from there after every 256 bytes, as the low eight bits
// come round.
void FillRamp(std::span<std::uint8_t> bytes, Int16 level, Int16 direction) {
  const std::uint8_t next = LowByte(Add(level, direction));
  if (direction == 0) {
    std::fill(bytes.begin(), bytes.end(), next);
    return;
  }
  const std::uint8_t* from = direction > 0 ? &Rising[next] : &Falling[0xFFu - next];
  while (!bytes.empty()) {
    const std::size_t count = std::min<std::size_t>(bytes.size(), 256);
    std::copy_n(from, count, bytes.begin());
    bytes = bytes.subspan(count);
  }
}

// The integers First, First + Step, First + 2 * Step, ..., exact, with no
// wrapping. And a range of integers.
struct Line {
  int First;
  int Step;
};
struct Range {
  int Lowest;
  int Highest;
};

// How many terms of `line` from the first lie within `range`, up to
// `most`. The first must.
int TermsWithin(Line line, Range range, int most) {
  if (line.Step > 0) return std::min(most, (range.Highest - line.First) / line.Step + 1);
  if (line.Step < 0) return std::min(most, (line.First - range.Lowest) / -line.Step + 1);
  return most;
}

// The length of the run of bytes from the next that make exactly one
// catch-up addition each, at most 65,536. 0 when the next byte makes
// another number of additions.
//
// With every draw alike, Span and Pace move by the same `rateStep` a
// byte. A rate of 1 with a step of -1 is replaced each time, so it stays
// 1: a step of 0. The difference of the rates stays put. While each byte
// makes one addition, the balance moves by that difference a byte. So
// every quantity below is a straight line, and the run lasts until the
// first of them leaves its range. One addition is made when the balance
// is negative and Balance + Span, as it wraps, is not.
int OneAdditionRun(const ToneState& tone, int rateStep) {
  const int balance = tone.Balance;
  if (balance >= 0) return 0;
  const int span = tone.Span;
  const int pace = tone.Pace;
  const int sum = balance + span;
  Range once{0, 32767};
  if (sum < 0) {
    if (sum > -32769) return 0;
    once = {-65536, -32769};
  }
  const int difference = Sub(tone.Span, tone.Pace);
  // The lines, each from its value at the next byte, one term a byte:
  //
  //   quantity        start    per byte     range                      why
  //   Balance         balance  difference   -32,768..-1                negative, an Int16
  //   Balance + Span  sum      difference   0..32,767, or              wraps to 0 or more:
  //                            + rateStep   -65,536..-32,769           one addition only
  //   Span            span     rateStep     -32,768..32,767            no wrap
  //   Pace            pace     rateStep     1..32,767, or -32,768..-1  never replaced
  //   Level           Level    Direction    short of the bound         no turn (WalkAlike)
  //
  // Exactness needs the ranges of the balance, the sum and Pace. Within
  // the first two, Span is never 0, nor a multiple of 65,536, so it is
  // never replaced: the sum less the balance is 1..65,535, or
  // -65,535..-1. Span's own range only shortens the argument. With it no
  // rate wraps, every line is an exact value, and nothing needs reading
  // modulo 65,536. Without it, the runs are longer where it binds, and the
  // bytes are the same.
  int run = TermsWithin({balance, difference}, {-32768, -1}, 65536);
  run = TermsWithin({sum, difference + rateStep}, once, run);
  run = TermsWithin({span, rateStep}, {-32768, 32767}, run);
  return TermsWithin({pace, rateStep}, pace > 0 ? Range{1, 32767} : Range{-32768, -1}, run);
}

}  // namespace

void WalkAlike(ToneState& tone, std::span<std::uint8_t> bytes, Int16 step) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t room = std::min(bytes.size() - i, BytesClearOfBound(tone, 1));
    const bool spanStays = step == -1 && tone.Span == 1;
    const bool paceStays = step == -1 && tone.Pace == 1;
    const int run =
        spanStays == paceStays
            ? static_cast<int>(std::min<std::size_t>(
                  room, static_cast<std::size_t>(OneAdditionRun(tone, spanStays ? 0 : step))))
            : 0;
    if (run > 0) {
      FillRamp(bytes.subspan(i, static_cast<std::size_t>(run)), tone.Level, tone.Direction);
      i += static_cast<std::size_t>(run);
      const Int16 times = static_cast<Int16>(run);
      tone.Level = Add(tone.Level, Mul(times, tone.Direction));
      tone.Balance = Add(tone.Balance, Mul(times, Sub(tone.Span, tone.Pace)));
      // The rates of the run's last byte, which have not wrapped. Its walk
      // follows below.
      if (!spanStays) {
        const Int16 last = Mul(step, Sub(times, 1));
        tone.Span = Add(tone.Span, last);
        tone.Pace = Add(tone.Pace, last);
      }
    } else {
      bytes[i++] = MoveAndTurn(tone);
    }
    tone.Span = Walked(tone.Span, step);
    tone.Pace = Walked(tone.Pace, step);
  }
}
