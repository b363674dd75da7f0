// SPDX-License-Identifier: MIT
// The generator's number type: a signed 16-bit integer whose addition,
// subtraction and multiplication wrap modulo 65,536.
//
// The sound depends on that wrapping, so it lives here and nowhere else.
// Every operation is done on unsigned patterns, where wrapping is defined,
// and the pattern is turned back into an Int16 by a conversion, which
// C++20 defines as modular. No expression relies on signed overflow.
#pragma once

#include <cstdint>

using Int16 = std::int16_t;

// The two's-complement bit pattern of v. Conversion to an unsigned type is
// always modular, so this is exact for every value.
constexpr std::uint16_t Bits(Int16 v) { return static_cast<std::uint16_t>(v); }

// The signed value whose two's-complement pattern is b.
constexpr Int16 FromBits(std::uint16_t b) { return static_cast<Int16>(b); }

constexpr Int16 Add(Int16 a, Int16 b) {
  return FromBits(static_cast<std::uint16_t>(Bits(a) + Bits(b)));
}

constexpr Int16 Sub(Int16 a, Int16 b) {
  return FromBits(static_cast<std::uint16_t>(Bits(a) - Bits(b)));
}

// The operands are widened to 32-bit unsigned first: promoted to int, the
// product of two 16-bit patterns could overflow.
constexpr Int16 Mul(Int16 a, Int16 b) {
  return FromBits(static_cast<std::uint16_t>(std::uint32_t{Bits(a)} * std::uint32_t{Bits(b)}));
}

// The low eight bits of v's two's-complement pattern.
constexpr std::uint8_t LowByte(Int16 v) { return static_cast<std::uint8_t>(Bits(v) & 0xFFu); }
