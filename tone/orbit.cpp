// SPDX-License-Identifier: MIT
// The running sums of a walking byte's two draws along the generator's
// orbit, made for the multiplier and increment in force when the walk
// meets them, and the place of a t on that orbit.
#include "tone/orbit.hpp"

#include <algorithm>
#include <cstdint>

#include "common/int16.hpp"
#include "tone/step_rules.hpp"

// The system's own header, named alone: the build puts its folder on the
// include path. It is platform/dos/os_table.hpp on MS-DOS and
// platform/hosted/os_table.hpp on every other system (platform/platform.hpp).
#include "os_table.hpp"

namespace {

// The seed whose t is `t`: t with its top bit inverted back.
inline Int16 SeedOfT(std::uint32_t t) {
  return FromBits(static_cast<std::uint16_t>((t & 0xFFFFu) ^ 0x8000u));
}

// The walk's step from the draw whose t is `t`, as a pattern to add.
inline std::uint16_t StepOfT(std::uint32_t t) { return Bits(StepOfDraw(SeedOfT(t))); }

// t's increment, J, from the generator's (see PairStep).
std::uint32_t IncrementOfT(std::uint32_t multiplier, std::uint32_t increment) {
  return increment + ((multiplier + 1u) << 15u);
}

inline std::uint16_t Apply(const PairStep& step, std::uint32_t t) {
  return static_cast<std::uint16_t>(t * step.Multiplier + step.Increment);
}

constexpr std::uint32_t MostPlaces = 32768;
constexpr std::uint32_t LeastPlaces = 2048;
constexpr std::uint32_t MostWindows = MostPlaces / WindowPlaces;

// What the tables hold. Powers[j] is the pair step made 2^j times over.
struct Tables {
  bool Made = false;
  std::uint16_t Multiplier = 0;
  std::uint16_t Increment = 0;
  std::uint16_t First = 0;  // the t at place 0
  Orbit Whole{};
  PairStep Powers[16]{};
  // Where the last walk on the orbit stopped, and the t there.
  std::uint32_t LastPlace = 0;
  std::uint16_t LastT = 0;
  Window Spans[MostWindows]{};
  Window Paces[MostWindows]{};
};
Tables Held;

// The sums of a window as they are sampled: the first, and the least and
// the most of the others less the first. The sums of two places of a
// window differ by at most 2 a place, so these differences are exact.
//
// A window is sampled at every 4th place, its first included, and at the
// next window's first, or at the orbit's end. Every place is within 2
// places of a sample, and so within 4 units of its sum, since a step is
// -2..+2. So the window is the samples' range widened by 4 each way.
struct Samples {
  std::uint16_t First;
  int Least;
  int Most;
};

inline void Widen(Samples& samples, std::uint16_t sum) {
  const int difference = Sub(FromBits(sum), FromBits(samples.First));
  samples.Least = std::min(samples.Least, difference);
  samples.Most = std::max(samples.Most, difference);
}

inline Window Closed(Samples& samples, std::uint16_t sum) {
  Widen(samples, sum);
  return {static_cast<std::uint16_t>(samples.First + samples.Least - 4),
          static_cast<std::uint16_t>(samples.Most - samples.Least + 8)};
}

// The running sums of the orbit as they are made: the t of the next place
// and the sums there, and the steps that the generator takes.
struct Making {
  std::uint16_t T;
  std::uint16_t Span;
  std::uint16_t Pace;
  std::uint32_t Multiplier;    // M
  std::uint32_t IncrementOfT;  // J
  PairStep Pair;
};

// Puts the sums at `place`, and goes on to the next.
inline void PutPlace(Making& making, std::uint32_t place) {
  OsTablePut(SpanSums, OffsetOf(place), making.Span);
  OsTablePut(PaceSums, OffsetOf(place), making.Pace);
  making.Span = static_cast<std::uint16_t>(making.Span + StepOfT(making.T));
  making.Pace = static_cast<std::uint16_t>(
      making.Pace + StepOfT(making.T * making.Multiplier + making.IncrementOfT));
  making.T = Apply(making.Pair, making.T);
}

// The orbit's length: the least 2^k places after which the step brings
// `first` back (PlaceOf says why it is a power of two).
std::uint32_t LengthFrom(std::uint16_t first) {
  int power = 0;
  while (Apply(Held.Powers[power], first) != first) ++power;
  return 1u << power;
}

// Makes the tables for `random` along the orbit of `first`, from place 0.
// The windows are sampled as the places come, one window of each table
// open at a time, at the first of every 4 places. An orbit of fewer than
// 4 places is sampled at each.
void MakeTables(const RandomSource& random, std::uint16_t first, const PairStep& pair) {
  Held.Powers[0] = pair;
  for (int power = 1; power < 16; ++power) {
    const PairStep& half = Held.Powers[power - 1];
    Held.Powers[power] = {(half.Multiplier * half.Multiplier) & 0xFFFFu,
                          (half.Multiplier * half.Increment + half.Increment) & 0xFFFFu};
  }
  // A short orbit is held as laps of itself, LeastPlaces in all, so that a
  // walk comes to the tables' end, and wraps at a cost, less often. The t
  // and the sums go on round the orbit as the walk would take them, and
  // the laps are an orbit of their own for the invariants, whose totals
  // are those of all the laps.
  const std::uint32_t length = std::max(LengthFrom(first), LeastPlaces);
  const std::uint32_t m = Bits(random.Multiplier);
  Making making{first, 0, 0, m, IncrementOfT(m, Bits(random.Increment)), pair};
  Samples spans{};
  Samples paces{};
  const std::uint32_t stride = length < 4 ? 1 : 4;
  for (std::uint32_t place = 0; place < length; place += stride) {
    if (place % WindowPlaces == 0) {
      if (place != 0) {
        Held.Spans[place / WindowPlaces - 1] = Closed(spans, making.Span);
        Held.Paces[place / WindowPlaces - 1] = Closed(paces, making.Pace);
      }
      spans = {making.Span, 0, 0};
      paces = {making.Pace, 0, 0};
    } else {
      Widen(spans, making.Span);
      Widen(paces, making.Pace);
    }
    PutPlace(making, place);
    if (stride == 1) continue;
    PutPlace(making, place + 1);
    PutPlace(making, place + 2);
    PutPlace(making, place + 3);
  }
  Held.Spans[(length - 1) / WindowPlaces] = Closed(spans, making.Span);
  Held.Paces[(length - 1) / WindowPlaces] = Closed(paces, making.Pace);
  Held.Whole = {length, 0, making.Span, making.Pace};
  Held.First = first;
  Held.LastPlace = 0;
  Held.LastT = first;
  Held.Multiplier = Bits(random.Multiplier);
  Held.Increment = Bits(random.Increment);
  Held.Made = true;
}

// The place of `t` on the orbit the tables hold, found bit by bit. Modulo
// 2^b, the orbit from First repeats after some 2^k places, with k at most
// b: the step made 2^k times is the identity there. Made twice more, it is
// the identity modulo 2^(b+1). So modulo 2^(b+1) the orbit repeats after
// 2^k or 2^(k+1) places. Suppose u, at place p below 2^k, agrees with t in
// its low b bits. The only places that agree so, below 2^(k+1), are p and
// p + 2^k, and the step made 2^k times takes u from one to the other. If
// neither agrees in bit b too, t is not on the orbit. Returns the place,
// which is below the orbit's length, or Length if there is none.
std::uint32_t PlaceOf(std::uint16_t t) {
  std::uint32_t u = Held.First;
  std::uint32_t place = 0;
  int k = 0;
  for (int b = 0; b < 16; ++b) {
    const std::uint32_t below = (1u << b) - 1u;
    while (k < 15 && ((Apply(Held.Powers[k], Held.First) ^ Held.First) & below) != 0) ++k;
    if ((((u ^ t) >> b) & 1u) == 0) continue;
    u = Apply(Held.Powers[k], u);
    place += 1u << k;
    if ((((u ^ t) >> b) & 1u) != 0) return Held.Whole.Length;
  }
  return place;
}

// The place of `t` if it is a few steps after where the last walk
// stopped, as it is after a block's events, or Length. Found by those
// steps, it costs less than PlaceOf.
std::uint32_t PlaceAfterLast(std::uint16_t t) {
  constexpr std::uint32_t MostSteps = 16;
  std::uint16_t u = Held.LastT;
  for (std::uint32_t steps = 0; steps <= MostSteps; ++steps) {
    if (u == t) return (Held.LastPlace + steps) & (Held.Whole.Length - 1);
    u = Apply(Held.Powers[0], u);
  }
  return Held.Whole.Length;
}

// The t at `place` of the orbit the tables hold.
std::uint16_t TAt(std::uint32_t place) {
  std::uint16_t t = Held.First;
  for (int power = 0; power < 16; ++power) {
    if (((place >> power) & 1u) != 0) t = Apply(Held.Powers[power], t);
  }
  return t;
}

}  // namespace

Orbit EnterOrbit(const RandomSource& random) {
  OsTablesOpen();
  const std::uint32_t m = Bits(random.Multiplier);
  const std::uint32_t j = IncrementOfT(m, Bits(random.Increment));
  const auto first = static_cast<std::uint16_t>(Shifted(random.Seed) * m + j);
  if (Held.Made && Held.Multiplier == Bits(random.Multiplier) &&
      Held.Increment == Bits(random.Increment)) {
    Orbit orbit = Held.Whole;
    orbit.Place = PlaceAfterLast(first);
    if (orbit.Place < orbit.Length) return orbit;
    orbit.Place = PlaceOf(first);
    if (orbit.Place < orbit.Length) return orbit;
  }
  MakeTables(random, first, {(m * m) & 0xFFFFu, (j * (m + 1u)) & 0xFFFFu});
  return Held.Whole;
}

Window SpanWindowOf(std::uint32_t place) { return Held.Spans[place / WindowPlaces]; }
Window PaceWindowOf(std::uint32_t place) { return Held.Paces[place / WindowPlaces]; }

Int16 SeedBefore(std::uint32_t place, const RandomSource& random) {
  // The t at `place` is the next first draw's: u * M + J, from the last
  // draw's u. So u is (t - J) times the inverse of M, which an odd M has
  // modulo 65,536. Each round of Newton's x * (2 - M * x) doubles the bits
  // in which x is that inverse. It starts from M, its own inverse in the
  // low three bits.
  const std::uint32_t m = Bits(random.Multiplier);
  std::uint32_t inverse = m;
  for (int round = 0; round < 3; ++round) inverse *= 2u - m * inverse;
  Held.LastPlace = place;
  Held.LastT = TAt(place);
  return SeedOfT((Held.LastT - IncrementOfT(m, Bits(random.Increment))) * inverse);
}
