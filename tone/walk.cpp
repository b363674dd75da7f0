// SPDX-License-Identifier: MIT
// The walking regime. Span and Pace change with every byte, so the bytes
// are stepped one after another. The rates are read as bases plus the
// running sums of their steps along the generator's orbit
// (tone/orbit.hpp). A byte makes its first catch-up additions one by one,
// and counts the rest of a longer catch-up. The tests at the bounds are
// made only where the level can reach a bound, and the tests for a rate
// of 0 only where one can be. When the seed is its own successor, every
// draw is alike, and the walk is the one of tone/walk_alike.hpp.
#include "tone/walk.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "common/int16.hpp"
#include "tone/orbit.hpp"
#include "tone/step_rules.hpp"
#include "tone/walk_alike.hpp"

namespace {

// The catch-up additions that a byte makes one by one, as the rules make
// them, before it counts the rest, and the bytes of a round, are the
// system's (os_table.hpp).
constexpr std::size_t SingleAdditions = OsSingleAdditions;
constexpr std::uint16_t RoundBytes = OsRoundBytes;
// Held, the level cannot pass a bound, and fewer are worth their code.
constexpr std::size_t HeldSingleAdditions = 4;

// Invariant 1, the rates from bases. Along the orbit, with no rate
// replaced, the rate at place q is the rate at place p plus the steps of
// the places p..q-1: the sum at q less the sum at p, modulo 65,536. So the
// rate at every place is its base plus the sum there, with base the rate
// at p less the sum at p. A replacement of an exact 0 by 1 adds 1 to the
// rate at that place and, through the steps after it, at every later one:
// it adds 1 to the base. At the orbit's end the sums start again from 0,
// so the base takes the total.
struct Bases {
  std::uint16_t Span;
  std::uint16_t Pace;
};

inline Int16 RateOf(std::uint16_t base, std::uint16_t sum) {
  return FromBits(static_cast<std::uint16_t>(base + sum));
}

// The rate of `base` at a place whose sum is `sum`, replaced by 1 if it is
// exactly 0, for this place and every later one. Returns the rate.
inline Int16 KeptFromZero(std::uint16_t& base, std::uint16_t sum) {
  const Int16 rate = RateOf(base, sum);
  if (rate != 0) return rate;
  ++base;
  return 1;
}

inline void KeepFromZero(std::uint16_t& base, std::uint16_t sum) {
  static_cast<void>(KeptFromZero(base, sum));
}

template <std::uint16_t ahead = 0>
inline void KeepRatesFromZero(Bases& bases, std::uint16_t offset) {
  KeepFromZero(bases.Span, SpanSumAt<ahead>(offset));
  KeepFromZero(bases.Pace, PaceSumAt<ahead>(offset));
}

// Invariant 2, windows free of 0. A window's sums are Least + e, modulo
// 65,536, with e within 0..Width at each of its places (Window). So a
// rate there is base + Least + e, modulo 65,536, and is 0 exactly when e
// is x = -(base + Least), modulo 65,536, read as a number in 0..65,535.
// If x is above Width, no e is x, and no rate in the window is 0: no rate
// is replaced there, the base stays, and the bytes need no test. The
// argument is modulo 65,536 throughout, so it holds as well where the
// rates wrap past -32,768 to 32,767 within the window: that wrap is no 0.
inline bool FreeOfZero(const Window& window, std::uint16_t base) {
  const std::uint16_t x = Bits(Sub(Sub(0, FromBits(base)), FromBits(window.Least)));
  return x > window.Width;
}

// Whether neither rate can be 0 in the window that holds `place`.
inline bool FreeOfZero(const Bases& bases, std::uint32_t place) {
  return FreeOfZero(SpanWindowOf(place), bases.Span) && FreeOfZero(PaceWindowOf(place), bases.Pace);
}

// One catch-up addition of `span`, if the balance is negative. Says
// whether it made one; if not, the catch-up has ended.
[[gnu::always_inline]] inline bool AddIfNegative(ToneState& w, Int16 span) {
  if (w.Balance >= 0) return false;
  w.Balance = Add(w.Balance, span);
  w.Level = Add(w.Level, w.Direction);
  return true;
}

// One catch-up addition for each of `Addition`, while the balance is
// negative. Says whether the catch-up ended within them. The additions
// are spelled out, one for each index, rather than looped over: each is
// then a test and a branch of its own, with no counter.
template <std::size_t... Addition>
[[gnu::always_inline]] inline bool AddOneByOne(ToneState& w, Int16 span,
                                               std::index_sequence<Addition...> /*additions*/) {
  return !((static_cast<void>(Addition), AddIfNegative(w, span)) && ...) || w.Balance >= 0;
}

// Makes up to `additions` catch-up additions of `span` one by one, while
// the balance is negative. Says whether the catch-up ended within them.
// The span is not the record's, which the loops need not keep.
template <std::size_t additions>
[[gnu::always_inline]] inline bool CatchUpWithin(ToneState& w, Int16 span) {
  return AddOneByOne(w, span, std::make_index_sequence<additions>{});
}

// A byte's spend: two subtractions, of the pace's base and its sum.
inline void SpendAt(ToneState& w, const Bases& bases, std::uint16_t offset) {
  w.Balance = Sub(Sub(w.Balance, FromBits(bases.Pace)), FromBits(PaceSumAt(offset)));
}

// Whether a byte catches up, its balance negative. Most walking bytes do:
// where the system says so (os_table.hpp), the compiler is told, and lays
// the catch-up in line.
[[gnu::always_inline]] inline bool CatchesUp(const ToneState& w) {
  if constexpr (OsCatchUpInLine) return __builtin_expect(static_cast<long>(w.Balance < 0), 1) != 0;
  return w.Balance < 0;
}

// One byte of a round, `ahead` places after `offset`, stored `ahead`
// bytes after `at`. Unless `free`, its rates are first kept from 0, and
// the byte uses them as that leaves them. Free, a rate is formed only
// where it is used, and the spend is two subtractions.
// Keeping a rate from 0 twice changes nothing, so a stretch's first place
// may be tested again. Says whether its catch-up ended within the
// additions made singly. If not, the byte is left as the catch-up's loop
// would leave it after that many, its balance still negative. Held, the
// bytes are all alike and are not stored, and a long catch-up is counted
// here, since it cannot move the level.
template <int direction, bool free, std::uint16_t ahead>
[[gnu::always_inline]] inline bool StepInRound(ToneState& w, Bases& b, std::uint16_t offset,
                                               std::uint8_t* at) {
  constexpr std::size_t Singly = direction == 0 ? HeldSingleAdditions : SingleAdditions;
  Int16 span = 0;
  if constexpr (!free) span = KeptFromZero(b.Span, SpanSumAt<ahead>(offset));
  if (CatchesUp(w)) {
    if constexpr (free) span = RateOf(b.Span, SpanSumAt<ahead>(offset));
    if (!CatchUpWithin<Singly>(w, span)) {
      if constexpr (direction != 0) {
        if constexpr (!free) KeepFromZero(b.Pace, PaceSumAt<ahead>(offset));
        return false;
      }
      w.Span = span;
      CatchUpAtOnce(w);
    }
  }
  // The pace is kept from 0 only once the catch-up, which does not read
  // it, is made: one rate at a time takes one register.
  if constexpr (free) {
    // The sum first, and then the base, whose subtraction gives the sign.
    w.Balance = Sub(FromBits(LessPaceSumAt<ahead>(Bits(w.Balance), offset)), FromBits(b.Pace));
  } else {
    w.Balance = Sub(w.Balance, KeptFromZero(b.Pace, PaceSumAt<ahead>(offset)));
  }
  if constexpr (direction != 0) OsPutLowByte(at[ahead], w.Level);
  return true;
}

// A round of bytes, one for each of `Ahead`. Returns how many it made:
// all of them, or as many as came before a long catch-up.
template <int direction, bool free, std::uint16_t... Ahead>
[[gnu::always_inline]] inline std::uint16_t StepRound(
    ToneState& w, Bases& b, std::uint16_t offset, std::uint8_t* at,
    std::integer_sequence<std::uint16_t, Ahead...> /*ahead*/) {
  std::uint16_t made = 0;
  static_cast<void>(
      ((StepInRound<direction, free, Ahead>(w, b, offset, at) && (++made, true)) && ...));
  return made;
}

// Steps bytes from `at` up to `stop`, at the places from `offset` on,
// until a byte's catch-up is long (StepInRound). Returns where it stopped.
// The bytes are made in rounds of RoundBytes, each place read by its
// displacement from one offset, and the last few one by one. With `free`,
// no rate there can be 0. It is made for each direction of travel, which
// does not change between the bounds. As a constant, the direction takes
// no register.
template <int direction, bool free>
[[gnu::noinline]] std::uint8_t* StepAlong(ToneState& tone, Bases& bases, std::uint16_t& offset,
                                          std::uint8_t* at, const std::uint8_t* stop) {
  // Copies, so that the compiler keeps them in registers. In a function of
  // its own, the registers are left to this loop.
  ToneState w = tone;
  w.Direction = direction;
  Bases b = bases;
  std::uint16_t place = offset;
  bool stopped = false;
  // The whole rounds are counted down, which takes fewer instructions a
  // round than measuring what is left of the stretch.
  std::size_t rounds = static_cast<std::size_t>(stop - at) / RoundBytes;
  if (rounds != 0) {
    do {
      const std::uint16_t made = StepRound<direction, free>(
          w, b, place, at, std::make_integer_sequence<std::uint16_t, RoundBytes>{});
      at += made;
      place = static_cast<std::uint16_t>(place + made * PlaceStep);
      stopped = made != RoundBytes;
    } while (!stopped && --rounds != 0);
  }
  while (at != stop && !stopped) {
    stopped = !StepInRound<direction, free, 0>(w, b, place, at);
    if (stopped) break;
    ++at;
    place = static_cast<std::uint16_t>(place + PlaceStep);
  }
  // What the loop changes, and no more, so that the rest of the record
  // takes no register.
  tone.Level = w.Level;
  tone.Balance = w.Balance;
  bases = b;
  offset = place;
  return at;
}

template <bool free>
std::uint8_t* StepAlongAs(ToneState& tone, Bases& bases, std::uint16_t& offset, std::uint8_t* at,
                          const std::uint8_t* stop) {
  if (tone.Direction > 0) return StepAlong<1, free>(tone, bases, offset, at, stop);
  if (tone.Direction < 0) return StepAlong<-1, free>(tone, bases, offset, at, stop);
  return StepAlong<0, free>(tone, bases, offset, at, stop);
}

// One byte at the place of `offset`, its catch-up counted, or its rest
// counted after StepAlong stopped at it. Then the turn at the bounds.
inline void StepCounted(ToneState& w, const Bases& bases, std::uint16_t& offset,
                        std::uint8_t*& at) {
  w.Span = RateOf(bases.Span, SpanSumAt(offset));
  CatchUpAtOnce(w);
  SpendAt(w, bases, offset);
  *at++ = LowByte(w.Level);
  offset = static_cast<std::uint16_t>(offset + PlaceStep);
  TurnAtBounds(w);
}

// At the orbit's end, the bases take the totals, and the walk goes on
// from place 0.
inline void WrapAtEnd(Orbit& orbit, Bases& bases, std::uint16_t& offset) {
  if (orbit.Place != orbit.Length) return;
  bases.Span = static_cast<std::uint16_t>(bases.Span + orbit.SpanTotal);
  bases.Pace = static_cast<std::uint16_t>(bases.Pace + orbit.PaceTotal);
  orbit.Place = 0;
  offset = 0;
}

// Walks `bytes` along the orbit from its place, in stretches. A stretch
// ends where the windows change from free of 0 to not, or back, before
// the level could pass a bound, and at a byte whose catch-up is long. The
// windows say whether its bytes need the tests for a rate of 0. The rates
// at the first place are the state's as it comes, which no test may
// change: the first byte is stepped alone.
void WalkAlong(ToneState& w, Orbit& orbit, Bases& bases, std::span<std::uint8_t> bytes) {
  std::uint8_t* at = bytes.data();
  std::uint8_t* const end = at + bytes.size();
  std::uint16_t offset = OffsetOf(orbit.Place);
  StepCounted(w, bases, offset, at);
  ++orbit.Place;
  for (;;) {
    WrapAtEnd(orbit, bases, offset);
    KeepRatesFromZero(bases, offset);
    if (at == end) break;
    // A byte of a stretch makes at most `singly` additions, or the stretch
    // stops before it (StepAlong). So while the room to the bound is
    // `singly` units for each byte of the stretch, no byte of it can take
    // the level past the bound, and the tests at the bounds would change
    // nothing. The room is measured again for every stretch.
    const std::size_t singly = w.Direction == 0 ? HeldSingleAdditions : SingleAdditions;
    const std::size_t most = std::min(static_cast<std::size_t>(end - at),
                                      BytesClearOfBound(w, static_cast<int>(singly)));
    if (most == 0) {
      // The next byte may take the level past a bound.
      StepCounted(w, bases, offset, at);
      ++orbit.Place;
      continue;
    }
    // The stretch goes on through the windows after this one that are as
    // free of 0 as it is. The bases cannot change in a window free of 0.
    const bool free = FreeOfZero(bases, orbit.Place);
    std::uint32_t windowEnd = orbit.Place;
    do {
      windowEnd = std::min(windowEnd / WindowPlaces * WindowPlaces + WindowPlaces, orbit.Length);
    } while (windowEnd - orbit.Place < most && windowEnd != orbit.Length &&
             FreeOfZero(bases, windowEnd) == free);
    std::uint8_t* const stop = at + std::min(most, std::size_t{windowEnd - orbit.Place});
    std::uint8_t* const reached = free ? StepAlongAs<true>(w, bases, offset, at, stop)
                                       : StepAlongAs<false>(w, bases, offset, at, stop);
    orbit.Place += static_cast<std::uint32_t>(reached - at);
    at = reached;
    if (at != stop) {
      // A long catch-up, which may take the level past a bound.
      StepCounted(w, bases, offset, at);
      ++orbit.Place;
    }
  }
  w.Span = RateOf(bases.Span, SpanSumAt(offset));
  w.Pace = RateOf(bases.Pace, PaceSumAt(offset));
}

// Whether the seed is its own successor, so that every draw is alike.
bool Settled(const RandomSource& random) { return NextSeed(random, random.Seed) == random.Seed; }

}  // namespace

void StepWalking(ToneState& tone, RandomSource& random, std::span<std::uint8_t> bytes) {
  // The orbit is that of the generator's step over two draws, which needs
  // the multiplier odd. But an even multiplier settles the seed on its own
  // successor within 16 draws, 8 bytes: each draw fixes at least one more
  // of its low bits. Those bytes are stepped one draw at a time.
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
  Orbit orbit = EnterOrbit(random);
  const std::uint16_t offset = OffsetOf(orbit.Place);
  Bases bases{static_cast<std::uint16_t>(Bits(tone.Span) - SpanSumAt(offset)),
              static_cast<std::uint16_t>(Bits(tone.Pace) - PaceSumAt(offset))};
  WalkAlong(tone, orbit, bases, bytes);
  if (tone.Direction == 0) std::fill(bytes.begin(), bytes.end(), LowByte(tone.Level));
  random.Seed = SeedBefore(orbit.Place, random);
}
