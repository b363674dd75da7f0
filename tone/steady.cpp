// The steady moving regime with the bytes made side by side, for targets
// whose compilers turn lanes of independent work into vector
// instructions: past the first lanes, each byte follows from the one
// SteadyLanes before it by the rule for that many bytes. The tests at the
// bounds are made only where the level could reach one.
#include "tone/steady.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "common/int16.hpp"
#include "common/run_length.hpp"
#include "tone/step_parts.hpp"

namespace {

constexpr std::size_t SteadyLanes = 16;
constexpr std::size_t SteadyChunk = BlockLength;

std::array<Int16, SteadyChunk> UnspentAt;
std::array<Int16, SteadyChunk> LevelAt;

// Bytes that cannot take the level past a bound. Past the first
// SteadyLanes of them, each byte follows from the one SteadyLanes before
// it by the rule for SteadyLanes bytes, so that the bytes are made side by
// side rather than one after another.
void StepClear(std::span<std::uint8_t> bytes, Int16& unspent, Int16& level, int pace, int span,
               Int16 direction) {
  const SteadyRule one = RuleFor(pace, span, direction);
  const SteadyRule jump = RuleFor(static_cast<int>(SteadyLanes) * pace, span, direction);
  while (!bytes.empty()) {
    const std::size_t count = std::min(bytes.size(), SteadyChunk);
    const std::size_t first = std::min(count, SteadyLanes);
    for (std::size_t i = 0; i < first; ++i) {
      level = Advance(one, unspent, level);
      UnspentAt[i] = unspent;
      LevelAt[i] = level;
    }
    for (std::size_t i = first; i < count; ++i) {
      Int16 lane = UnspentAt[i - SteadyLanes];
      LevelAt[i] = Advance(jump, lane, LevelAt[i - SteadyLanes]);
      UnspentAt[i] = lane;
    }
    std::transform(LevelAt.begin(), LevelAt.begin() + static_cast<std::ptrdiff_t>(count),
                   bytes.begin(), [](Int16 level) { return LowByte(level); });
    unspent = UnspentAt[count - 1];
    level = LevelAt[count - 1];
    bytes = bytes.subspan(count);
  }
}

}  // namespace

void StepSteadily(ToneState& state, std::span<std::uint8_t> bytes) {
  ToneState tone = state;
  const int span = tone.Span;
  const int pace = tone.Pace;
  const int most = pace / span + 1;
  // Within the rule's range, 0..Span-1, so it fits an Int16 as it is.
  Int16 unspent = Add(tone.Balance, tone.Pace);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t clear = std::min(bytes.size() - done, BytesClearOfBound(tone, most));
    StepClear(bytes.subspan(done, clear), unspent, tone.Level, pace, span, tone.Direction);
    done += clear;
    if (done < bytes.size()) {
      tone.Level = Advance(RuleFor(pace, span, tone.Direction), unspent, tone.Level);
      bytes[done++] = LowByte(tone.Level);
      TurnAtBounds(tone);
    }
  }
  tone.Balance = Sub(unspent, tone.Pace);
  state = tone;
}
