// SPDX-License-Identifier: MIT
// The walk's tables on a hosted system: zeroed storage of the process's
// own, until the walk fills them.
#include "platform/hosted/os_table.hpp"

#include <array>
#include <cstdint>

std::array<std::uint16_t, 0x10000> OsTables;
