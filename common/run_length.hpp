// SPDX-License-Identifier: MIT
// The run's fixed shape: a 44-byte header, then 16,384 blocks of 1,020
// data bytes. Everything that counts bytes or blocks takes it from here.
#pragma once

#include <cstdint>

inline constexpr std::uint16_t BlockLength = 1020;  // data bytes per block
inline constexpr std::uint16_t BlockCount = 16384;  // blocks per run
inline constexpr std::uint32_t HeaderLength = 44;
inline constexpr std::uint32_t DataLength = std::uint32_t{BlockCount} * BlockLength;
inline constexpr std::uint32_t FileLength = HeaderLength + DataLength;

static_assert(DataLength == 16711680 && FileLength == 16711724);
