// SPDX-License-Identifier: MIT
// The older processors' FLAGS and instruction sets, as the program's own
// check of the processor meets them (--processor of dos_emulator.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "harness/dos_machine.hpp"

// The class that `name` (8086, 286, 386, v86) names; false for no class.
bool ProcessorNamed(const std::string& name, Processor& named);

// The engine's hook before each instruction watched while the program
// runs as m.Class: the FLAGS as the class gives them after a PUSHF or POPF,
// FLAGS noted at m.Checked, and on an 8086 or 286 a stop at an instruction
// the class does not have or at the end of the check.
void OnClassCode(uc_engine* uc, std::uint64_t address, std::uint32_t size, void* data);
