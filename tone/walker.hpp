// The walking state in wide words, and the walk whose every draw is alike,
// which both builds of the walking regime use.
#pragma once

#include <cstdint>
#include <span>

#include "common/int16.hpp"
#include "tone/oscillator.hpp"
#include "tone/step_parts.hpp"

// The walking state. Balance, Span and Pace are carried wide, so that
// each of the catch-up's additions and tests costs one instruction; the
// same three in Tone are stale until Narrowed. The level stays narrow in
// Tone, where its low eight bits are the byte as they stand.
struct Walker {
  ToneState Tone;
  Wide16 Balance;
  Wide16 Span;
  Wide16 Pace;
};

inline Walker Widened(const ToneState& tone) {
  return {tone, Widen(tone.Balance), Widen(tone.Span), Widen(tone.Pace)};
}

inline ToneState Narrowed(const Walker& w) {
  ToneState tone = w.Tone;
  tone.Balance = Narrow(w.Balance);
  tone.Span = Narrow(w.Span);
  tone.Pace = Narrow(w.Pace);
  return tone;
}

// Catches up and spends; says whether the catch-up made at most two
// additions, so moved the level by at most two units. Most bytes need no
// more than that, so two additions are made as the rules make them, each
// only while the balance is negative; being wide, the sums wrap exactly as
// the rules' additions do. A balance still negative after two is caught up
// from where it started by the counted number of additions.
inline bool CatchUpAndSpend(Walker& w) {
  const Wide16 balance = w.Balance;
  const Wide16 once = IsNegative(balance) ? Add(balance, w.Span) : balance;
  const Wide16 twice = IsNegative(once) ? Add(once, w.Span) : once;
  ToneState& tone = w.Tone;
  if (!IsNegative(twice)) [[likely]] {
    if (IsNegative(balance)) tone.Level = Add(tone.Level, tone.Direction);
    if (IsNegative(once)) tone.Level = Add(tone.Level, tone.Direction);
    w.Balance = Sub(twice, w.Pace);
    return true;
  }
  // Modulo 65,536, k additions are one addition of k times the addend.
  const std::uint32_t additions = CatchUpCount(Narrow(balance), Narrow(w.Span));
  w.Balance = Sub(Add(balance, Mul(w.Span, additions)), w.Pace);
  tone.Level =
      Add(tone.Level, Mul(FromBits(static_cast<std::uint16_t>(additions)), tone.Direction));
  return false;
}

// A walk whose every draw gives `step`, as when the seed is its own
// successor: runs of one addition a byte are made at once, and the bytes
// between them stepped as the rules read.
void WalkAlike(Walker& w, std::span<std::uint8_t> bytes, Int16 step);
