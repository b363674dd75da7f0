// SPDX-License-Identifier: MIT
// The walking regime: Span and Pace change with every byte, so each byte
// is stepped as the rules read, one after another, the catch-up's first
// Literal additions made as the rules make them and a longer one counted,
// and the byte's two draws read from tables at once (tone/draw_pairs.hpp).
// The tests at the bounds are made only where the level can reach a
// bound. When the seed is its own successor, every draw is alike and the
// walk is the one of tone/walk_alike.hpp.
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

// The catch-up additions that a byte makes as the rules make them before
// it counts the rest.
constexpr std::size_t Literal = 16;
// Held, the level cannot pass a bound, and fewer are worth their code.
constexpr std::size_t HeldLiteral = 4;

// One catch-up addition, if the balance is still negative; says whether
// it was not, so that the catch-up has ended.
inline bool CatchUpOnce(ToneState& w) {
  if (w.Balance >= 0) return true;
  w.Balance = Add(w.Balance, w.Span);
  w.Level = Add(w.Level, w.Direction);
  return false;
}

// Makes one catch-up addition as the rules make it for each of
// `Addition`, while the balance is negative; says whether the catch-up
// ended within them.
template <std::size_t... Addition>
inline bool CatchUpEach(ToneState& w, std::index_sequence<Addition...> /*additions*/) {
  return ((static_cast<void>(Addition), CatchUpOnce(w)) || ...) || w.Balance >= 0;
}

// Makes up to `additions` catch-up additions as the rules make them; says
// whether the catch-up ended within them.
template <std::size_t additions>
inline bool CatchUpLiterally(ToneState& w) {
  return CatchUpEach(w, std::make_index_sequence<additions>{});
}

// Spends for one byte and walks the rates by the byte's two draws from
// `t`.
inline void SpendAndWalk(ToneState& w, std::uint16_t& t) {
  Spend(w);
  w.Span = Walked(w.Span, SpanStepAt(t));
  w.Pace = Walked(w.Pace, PaceStepAt(t));
  NextPair(Pair, t);
}

// One byte, the catch-up's first `literal` additions made as the rules
// make them and the rest counted.
template <std::size_t literal>
inline void StepAndWalk(ToneState& w, std::uint16_t& t) {
  if (!CatchUpLiterally<literal>(w)) CatchUpCounted(w);
  SpendAndWalk(w, t);
}

// Steps bytes from `at` up to `clear` while each makes at most Literal
// catch-up additions; a byte that needs more is left with the balance
// still negative after that many, which is where the catch-up's loop
// would be. Returns where it stopped. Made for each direction of travel,
// which does not change between the bounds, so that as a constant it
// takes no register.
template <int direction>
[[gnu::noinline]] std::uint8_t* StepNear(ToneState& tone, std::uint16_t& draw, std::uint8_t* at,
                                         const std::uint8_t* clear) {
  // Copies, so that the compiler keeps them in registers; in a function
  // of its own, the registers are left to this loop.
  ToneState w = tone;
  w.Direction = direction;
  std::uint16_t t = draw;
  while (at != clear) {
    if (!CatchUpLiterally<Literal>(w)) break;
    SpendAndWalk(w, t);
    *at++ = LowByte(w.Level);
  }
  // What the loop changes, and no more, so that the rest of the record
  // takes no register.
  tone.Level = w.Level;
  tone.Balance = w.Balance;
  tone.Span = w.Span;
  tone.Pace = w.Pace;
  draw = t;
  return at;
}

// Steps bytes up to `clear`: bytes that cannot take the level past the
// bound it heads for while each moves it by at most Literal units, for
// Literal times as many units as there are of them. A byte that moves it
// by more, Literal + k, spends k of those units, which shortens the stretch
// by k / Literal bytes, rounded up. Says whether `clear` was reached; if
// not, the last byte stepped may have taken the level past the bound.
inline bool StepToBound(ToneState& w, std::uint16_t& t, std::uint8_t*& at, std::uint8_t* clear) {
  for (;;) {
    at = w.Direction > 0 ? StepNear<1>(w, t, at, clear) : StepNear<-1>(w, t, at, clear);
    if (at == clear) return true;
    const std::uint16_t counted = CatchUpCounted(w);
    SpendAndWalk(w, t);
    *at++ = LowByte(w.Level);
    const std::size_t shorter = (std::size_t{counted} + Literal - 1) / Literal;
    if (shorter > static_cast<std::size_t>(clear - at)) return false;
    clear -= shorter;
  }
}

// Walking and held, the level never moves and never turns: `count` bytes
// all alike, of which only the state after them counts. In a function of
// its own, as StepNear is.
[[gnu::noinline]] void HoldWalking(ToneState& tone, std::uint16_t& draw, std::size_t count) {
  ToneState w = tone;
  w.Direction = 0;
  std::uint16_t t = draw;
  for (; count != 0; --count) StepAndWalk<HeldLiteral>(w, t);
  tone.Balance = w.Balance;
  tone.Span = w.Span;
  tone.Pace = w.Pace;
  draw = t;
}

// Walks by pairs: held, the bytes all alike; moving, the tests at the
// bounds made only where the level can reach a bound.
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
                                                           BytesClearOfBound(w, Literal));
    if (StepToBound(w, t, at, clear) && at != end) {
      // The next byte may take the level past a bound.
      StepAndWalk<Literal>(w, t);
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
  // the seed on its own successor within 16 draws, 8 bytes, each draw
  // fixing at least one more of its low bits; those bytes are stepped one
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
