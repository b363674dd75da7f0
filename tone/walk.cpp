// SPDX-License-Identifier: MIT
// The walking regime. Span and Pace change with every byte, so the bytes
// are stepped one after another. A byte makes its first catch-up
// additions one by one, and counts the rest of a longer catch-up. Its two
// draws are read from tables at once (tone/draw_pairs.hpp). The tests at
// the bounds are made only where the level can reach a bound. When the
// seed is its own successor, every draw is alike, and the walk is the one
// of tone/walk_alike.hpp.
#include "tone/walk.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "common/int16.hpp"
#include "tone/draw_pairs.hpp"
#include "tone/step_rules.hpp"
#include "tone/walk_alike.hpp"

namespace {

// The generator's step over a byte's two draws, set as a walk begins. It
// is kept here rather than passed down, so that the compiler may take its
// two numbers from memory as operands where registers are few, as on a
// 386.
PairStep Pair{};

// The catch-up additions that a byte makes one by one, as the rules make
// them, before it counts the rest.
constexpr std::size_t SingleAdditions = 16;
// Held, the level cannot pass a bound, and fewer are worth their code.
constexpr std::size_t HeldSingleAdditions = 4;

// One catch-up addition, if the balance is negative. Says whether it made
// one; if not, the catch-up has ended.
inline bool AddIfNegative(ToneState& w) {
  if (w.Balance >= 0) return false;
  w.Balance = Add(w.Balance, w.Span);
  w.Level = Add(w.Level, w.Direction);
  return true;
}

// One catch-up addition for each of `Addition`, while the balance is
// negative. Says whether the catch-up ended within them. The additions
// are spelled out, one for each index, rather than looped over: each is
// then a test and a branch of its own, with no counter.
template <std::size_t... Addition>
inline bool AddOneByOne(ToneState& w, std::index_sequence<Addition...> /*additions*/) {
  return !((static_cast<void>(Addition), AddIfNegative(w)) && ...) || w.Balance >= 0;
}

// Makes up to `additions` catch-up additions one by one, while the balance
// is negative. Says whether the catch-up ended within them.
template <std::size_t additions>
inline bool CatchUpWithin(ToneState& w) {
  return AddOneByOne(w, std::make_index_sequence<additions>{});
}

// Spends for one byte, and walks the rates by the byte's two draws from
// `t`.
inline void SpendAndWalk(ToneState& w, std::uint16_t& t) {
  Spend(w);
  w.Span = Walked(w.Span, SpanStepAt(t));
  w.Pace = Walked(w.Pace, PaceStepAt(t));
  NextPair(Pair, t);
}

// One byte. Its catch-up makes up to `singly` additions one by one, and
// counts the rest.
template <std::size_t singly>
inline void StepAndWalk(ToneState& w, std::uint16_t& t) {
  if (!CatchUpWithin<singly>(w)) CatchUpAtOnce(w);
  SpendAndWalk(w, t);
}

// Steps bytes from `at` up to `clear` while each makes at most
// SingleAdditions catch-up additions. A byte that needs more is left as
// the catch-up's loop would leave it after that many, its balance still
// negative. Returns where it stopped. It is made for each
// direction of travel, which does not change between the bounds. As a
// constant, the direction takes no register.
template <int direction>
[[gnu::noinline]] std::uint8_t* StepNear(ToneState& tone, std::uint16_t& t, std::uint8_t* at,
                                         const std::uint8_t* clear) {
  // Copies, so that the compiler keeps them in registers. In a function of
  // its own, the registers are left to this loop.
  ToneState w = tone;
  w.Direction = direction;
  std::uint16_t tCopy = t;
  while (at != clear) {
    if (!CatchUpWithin<SingleAdditions>(w)) break;
    SpendAndWalk(w, tCopy);
    *at++ = LowByte(w.Level);
  }
  // What the loop changes, and no more, so that the rest of the record
  // takes no register.
  tone.Level = w.Level;
  tone.Balance = w.Balance;
  tone.Span = w.Span;
  tone.Pace = w.Pace;
  t = tCopy;
  return at;
}

// Steps bytes up to `clear`, with no test at the bounds. Says whether
// `clear` was reached. If not, the last byte stepped may have taken the
// level past the bound.
//
// The loop keeps one invariant: the room between the level and the bound
// it heads for is at least SingleAdditions units for each byte left
// before `clear`. WalkByPairs sets `clear` so that it holds at the start.
// A byte of at most SingleAdditions additions moves the level by at most
// SingleAdditions units, one byte's share, so it keeps the invariant. A
// byte of SingleAdditions + k additions takes k units more, and `clear`
// comes k / SingleAdditions bytes nearer, rounded up, to pay for them.
// So after every byte before `clear` the room is 0 or more: the level is
// not past the bound, and the tests at the bounds would change nothing.
//
// The turn of the last byte is made by the caller, after that byte's walk
// of the rates. The order does not matter: the walk changes only Span and
// Pace, and the turn reads and changes only the level's direction.
inline bool StepToBound(ToneState& w, std::uint16_t& t, std::uint8_t*& at, std::uint8_t* clear) {
  for (;;) {
    at = w.Direction > 0 ? StepNear<1>(w, t, at, clear) : StepNear<-1>(w, t, at, clear);
    if (at == clear) return true;
    const std::uint16_t counted = CatchUpAtOnce(w);
    SpendAndWalk(w, t);
    *at++ = LowByte(w.Level);
    const std::size_t shorter = (std::size_t{counted} + SingleAdditions - 1) / SingleAdditions;
    if (shorter > static_cast<std::size_t>(clear - at)) return false;
    clear -= shorter;
  }
}

// Walking and held, the level never moves and never turns. The `count`
// bytes are all alike, and only the state after them counts. In a
// function of its own, as StepNear is.
[[gnu::noinline]] void HoldWalking(ToneState& tone, std::uint16_t& t, std::size_t count) {
  ToneState w = tone;
  w.Direction = 0;
  std::uint16_t tCopy = t;
  for (; count != 0; --count) StepAndWalk<HeldSingleAdditions>(w, tCopy);
  tone.Balance = w.Balance;
  tone.Span = w.Span;
  tone.Pace = w.Pace;
  t = tCopy;
}

// Walks by pairs of draws. Held, the bytes are all alike. Moving, the
// tests at the bounds are made only where the level can reach a bound.
void WalkByPairs(ToneState& w, std::uint16_t& t, std::span<std::uint8_t> bytes) {
  if (w.Direction == 0) {
    HoldWalking(w, t, bytes.size());
    std::fill(bytes.begin(), bytes.end(), LowByte(w.Level));
    return;
  }
  std::uint8_t* at = bytes.data();
  std::uint8_t* const end = at + bytes.size();
  while (at != end) {
    std::uint8_t* const clear = at + std::min<std::size_t>(static_cast<std::size_t>(end - at),
                                                           BytesClearOfBound(w, SingleAdditions));
    if (StepToBound(w, t, at, clear) && at != end) {
      // The next byte may take the level past a bound.
      StepAndWalk<SingleAdditions>(w, t);
      *at++ = LowByte(w.Level);
    }
    TurnAtBounds(w);
  }
}

// Whether the seed is its own successor, so that every draw is alike.
bool Settled(const RandomSource& random) { return NextSeed(random, random.Seed) == random.Seed; }

}  // namespace

void StepWalking(ToneState& tone, RandomSource& random, std::span<std::uint8_t> bytes) {
  // The seed after a walk by pairs is found through the inverse of the
  // multiplier, which an even one lacks. But an even multiplier settles
  // the seed on its own successor within 16 draws, 8 bytes: each draw
  // fixes at least one more of its low bits. Those bytes are stepped one
  // draw at a time.
  while (!bytes.empty() && Bits(random.Multiplier) % 2 == 0 && !Settled(random)) {
    bytes.front() = MoveAndTurn(tone);
    const Int16 spanStep = DrawStep(random);
    const Int16 paceStep = DrawStep(random);
    tone.Span = Walked(tone.Span, spanStep);
    tone.Pace = Walked(tone.Pace, paceStep);
    bytes = bytes.subspan(1);
  }
  if (bytes.empty()) return;
  if (Settled(random)) {
    WalkAlike(tone, bytes, StepOfDraw(random.Seed));
    return;
  }
  Pair = MakeDrawTables(random);
  std::uint16_t t = FirstT(random);
  WalkByPairs(tone, t, bytes);
  random.Seed = SeedAfter(t, random);
}
