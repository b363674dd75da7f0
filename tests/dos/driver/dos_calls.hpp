// SPDX-License-Identifier: MIT
// The DOS calls of the test driver, each a thin wrapper of one INT 21h
// function, beside the primitives it shares with the program. All
// addresses are in the driver's one segment.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dos/int21.hpp"

// Handles: gives -1 when the file cannot be made.
int Create(const char* path);
void Write(std::uint16_t handle, const char* text, std::size_t length);
void Close(std::uint16_t handle);
std::uint16_t Duplicate(std::uint16_t handle);
void ForceDuplicate(std::uint16_t from, std::uint16_t onto);

// Memory, in paragraphs of 16 bytes. ShrinkToStack gives everything after
// the driver's own stack back to DOS, for the program it runs; Allocate
// gives the block's segment, or 0.
bool ShrinkToStack();
std::uint16_t Allocate(std::uint16_t paragraphs);
std::uint16_t LargestFree();
void GiveBack(std::uint16_t segment);
// The segment of the first arena header of DOS's chain of memory blocks,
// from DOS's list of lists (AH=52h), the word before it.
std::uint16_t FirstArena();

// Text for the tests' lines, put at `at`; each gives the place after it.
char* PutText(char* at, const char* text);
char* PutNumber(char* at, std::uint32_t number);
