// The walking regime one byte after another, for a 386 in real mode, which
// has no vector unit, so that lanes of independent work are only loops with more
// overhead: each byte is stepped as the rules read, its two draws made as
// it goes, the catch-up's first Literal additions made as the rules make
// them and a longer one counted. The tests at the bounds are made only where
// the level can reach a bound. When the seed is its own successor, as an
// even multiplier soon makes it, the walk is the one of tone/walker.hpp.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "common/int16.hpp"
#include "common/run_length.hpp"
#include "tone/step_parts.hpp"
#include "tone/walk.hpp"
#include "tone/walker.hpp"

namespace {

// A draw's number is the seed with its top bit inverted, t, modulo n. For
// n = 5: t = 256 * high + low, and 256 leaves 1 modulo 5, so t leaves what
// high + low leaves, a number of 0..510 that this table turns into the
// walk's step, t modulo 5, less 2.
constexpr std::array<std::int8_t, 511> StepsOfByteSums() {
  std::array<std::int8_t, 511> steps{};
  for (std::size_t sum = 0; sum < steps.size(); ++sum)
    steps[sum] = static_cast<std::int8_t>(static_cast<int>(sum % 5) - 2);
  return steps;
}
constexpr std::array<std::int8_t, 511> StepOfByteSum = StepsOfByteSums();

// The draws are made on t itself: t = seed + 32,768 modulo 65,536, so the
// next t is (seed * Multiplier + Increment) + 32,768 = t * Multiplier +
// Increment + 32,768 * (Multiplier + 1). t is carried in a 32-bit word of
// which only the low 16 bits count, since they depend on nothing above
// them, so nothing clears the rest.
constexpr std::uint32_t IncrementOfT(std::uint32_t multiplier, std::uint32_t increment) {
  return increment + ((multiplier + 1u) << 15u);
}

// The multiplier and increment of t, known only as the program runs...
struct DrawsAtRunTime {
  std::uint32_t Multiplier;
  std::uint32_t Increment;
};

// ...or when it is compiled: the odd multipliers of a run, which make the
// draws that cannot settle on one seed, with the starting increment. As
// constants of the code they take no register, of which the 386 has few.
template <std::uint32_t M, std::uint32_t I>
struct DrawsOfTheRun {
  static constexpr std::uint32_t Multiplier = M;
  static constexpr std::uint32_t Increment = IncrementOfT(M, I);
};

// The step of -2..+2 that the next draw gives.
template <class Draws>
inline Int16 NextStep(const Draws& draws, std::uint32_t& t) {
  t = t * draws.Multiplier + draws.Increment;
  return StepOfByteSum[((t >> 8u) & 0xFFu) + (t & 0xFFu)];
}

// A rate after its step; only an exact 0 is replaced, so that neither rate
// ever becomes 0 and the catch-up always ends.
inline Int16 Walked(Int16 rate, Int16 step) {
  const Int16 walked = Add(rate, step);
  return walked == 0 ? Int16{1} : walked;
}

// The state of the walk in locals, which the compiler keeps in registers.
struct Walk {
  Int16 Level;
  Int16 Balance;
  Int16 Span;
  Int16 Pace;
  Int16 Direction;
  std::uint32_t T;
};

// The catch-up additions that a byte makes as the rules make them before
// it counts the rest.
constexpr std::size_t Literal = 16;
// Held, the level cannot pass a bound, and fewer are worth their code.
constexpr std::size_t HeldLiteral = 4;

// One catch-up addition, if the balance is still negative; says whether
// it was not, so that the catch-up has ended.
inline bool CatchUpOnce(Walk& w) {
  if (w.Balance >= 0) return true;
  w.Balance = Add(w.Balance, w.Span);
  w.Level = Add(w.Level, w.Direction);
  return false;
}

// Makes up to `additions` catch-up additions as the rules make them; says
// whether the catch-up ended within them.
template <std::size_t... Addition>
inline bool CatchUpLiterally(Walk& w, std::index_sequence<Addition...> /*additions*/) {
  return ((static_cast<void>(Addition), CatchUpOnce(w)) || ...) || w.Balance >= 0;
}

template <std::size_t additions>
inline bool CatchUpLiterally(Walk& w) {
  return CatchUpLiterally(w, std::make_index_sequence<additions>{});
}

// Makes the rest of a catch-up at once, from a balance still negative,
// and returns how many additions that was. Modulo 65,536, k additions are
// one addition of k times the addend.
inline std::uint16_t CatchUpCounted(Walk& w) {
  const std::uint16_t count = CatchUpCount(w.Balance, w.Span);
  const Int16 times = FromBits(count);
  w.Balance = Add(w.Balance, Mul(times, w.Span));
  w.Level = Add(w.Level, Mul(times, w.Direction));
  return count;
}

// Spends for one byte and walks the rates.
template <class Draws>
inline void SpendAndWalk(Walk& w, const Draws& draws) {
  w.Balance = Sub(w.Balance, w.Pace);
  w.Span = Walked(w.Span, NextStep(draws, w.T));
  w.Pace = Walked(w.Pace, NextStep(draws, w.T));
}

// One byte, the catch-up's first `literal` additions made as the rules
// make them and the rest counted.
template <std::size_t literal, class Draws>
inline void StepAndWalk(Walk& w, const Draws& draws) {
  if (!CatchUpLiterally<literal>(w)) CatchUpCounted(w);
  SpendAndWalk(w, draws);
}

void Turn(Walk& w, const ToneState& tone) {
  if (w.Direction == 1 && w.Level > tone.UpperBound) w.Direction = -1;
  if (w.Direction == -1 && w.Level < tone.LowerBound) w.Direction = 1;
}

// Steps bytes from `at` up to `clear` while each makes at most Literal
// catch-up additions; a byte that needs more is left with the balance
// still negative after that many, which is where the catch-up's loop
// would be. Returns where it stopped.
template <class Draws>
std::uint8_t* StepNear(Walk& walk, const Draws& draws, std::uint8_t* at,
                       const std::uint8_t* clear) {
  Walk w = walk;
  while (at != clear) {
    if (!CatchUpLiterally<Literal>(w)) break;
    SpendAndWalk(w, draws);
    *at++ = LowByte(w.Level);
  }
  walk = w;
  return at;
}

// Steps bytes up to `clear`: bytes that cannot take the level past the
// bound it heads for while each moves it by at most Literal units, for
// Literal times as many units as there are of them. A byte that moves it
// by more, Literal + k, spends k of those units, which shortens the stretch
// by k / Literal bytes, rounded up. Says whether `clear` was reached; if
// not, the last byte stepped may have taken the level past the bound.
template <class Draws>
inline bool StepClear(Walk& w, const Draws& draws, std::uint8_t*& at, std::uint8_t* clear) {
  for (;;) {
    at = StepNear(w, draws, at, clear);
    if (at == clear) return true;
    const std::uint16_t counted = CatchUpCounted(w);
    SpendAndWalk(w, draws);
    *at++ = LowByte(w.Level);
    const std::size_t shorter = (std::size_t{counted} + Literal - 1) / Literal;
    if (shorter > static_cast<std::size_t>(clear - at)) return false;
    clear -= shorter;
  }
}

// Walking and held, the level never moves and never turns. Walking and
// moving, the tests at the bounds are made only where the level can reach
// a bound.
template <class Draws>
void StepWalkingBy(const Draws& draws, Walk& w, const ToneState& tone,
                   std::span<std::uint8_t> bytes) {
  if (w.Direction == 0) {
    for (std::size_t left = bytes.size(); left != 0; --left) StepAndWalk<HeldLiteral>(w, draws);
    const std::uint8_t byte = LowByte(w.Level);
    std::fill(bytes.begin(), bytes.end(), byte);
    return;
  }
  std::uint8_t* at = bytes.data();
  std::uint8_t* const end = at + bytes.size();
  while (at != end) {
    ToneState where = tone;
    where.Level = w.Level;
    where.Direction = w.Direction;
    std::uint8_t* const clear = at + std::min<std::size_t>(static_cast<std::size_t>(end - at),
                                                           BytesClearOfBound(where, Literal));
    if (StepClear(w, draws, at, clear) && at != end) {
      // The next byte may take the level past a bound.
      StepAndWalk<Literal>(w, draws);
      *at++ = LowByte(w.Level);
    }
    Turn(w, tone);
  }
}

// The odd multipliers of a run: the first, and every second one after it,
// as the block events lower it.
constexpr std::uint32_t OddMultiplier(std::size_t k) {
  return Bits(RandomSource{}.Multiplier) - 2 * MultiplierDrift * static_cast<std::uint32_t>(k);
}
constexpr std::size_t OddMultipliers = (BlockCount / 1000 + 2) / 2;
static_assert(OddMultiplier(0) % 2 == 1 && OddMultiplier(OddMultipliers - 1) == 4145);

// Walks by the draws of the run's multiplier M if that is `multiplier`;
// says whether it was.
template <std::uint32_t M>
bool StepWalkingIf(std::uint32_t multiplier, Walk& w, const ToneState& tone,
                   std::span<std::uint8_t> bytes) {
  if (multiplier != M) return false;
  StepWalkingBy(DrawsOfTheRun<M, Bits(RandomSource{}.Increment)>{}, w, tone, bytes);
  return true;
}

// Walks by the draws of the run whose multiplier is `multiplier`, if one
// is; says whether it was.
template <std::size_t... K>
bool StepWalkingOfTheRun(std::uint32_t multiplier, Walk& w, const ToneState& tone,
                         std::span<std::uint8_t> bytes, std::index_sequence<K...> /*multipliers*/) {
  return (StepWalkingIf<OddMultiplier(K)>(multiplier, w, tone, bytes) || ...);
}

}  // namespace

void StepWalking(ToneState& tone, RandomSource& random, std::span<std::uint8_t> bytes) {
  if (NextSeed(random, random.Seed) == random.Seed) {
    Walker alike = Widened(tone);
    WalkAlike(alike, bytes, Sub(DrawnFrom(random.Seed, 5), 2));
    tone = Narrowed(alike);
    return;
  }
  Walk w{tone.Level, tone.Balance, tone.Span, tone.Pace, tone.Direction, Shifted(random.Seed)};
  const std::uint32_t multiplier = Bits(random.Multiplier);
  const std::uint32_t increment = Bits(random.Increment);
  if (increment != Bits(RandomSource{}.Increment) ||
      !StepWalkingOfTheRun(multiplier, w, tone, bytes,
                           std::make_index_sequence<OddMultipliers>{})) {
    StepWalkingBy(DrawsAtRunTime{multiplier, IncrementOfT(multiplier, increment)}, w, tone, bytes);
  }
  tone.Level = w.Level;
  tone.Balance = w.Balance;
  tone.Span = w.Span;
  tone.Pace = w.Pace;
  tone.Direction = w.Direction;
  // The seed whose t this is: t with its top bit inverted back.
  random.Seed = FromBits(static_cast<std::uint16_t>((w.T & 0xFFFFu) ^ 0x8000u));
}
