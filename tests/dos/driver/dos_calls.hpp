// The DOS calls of the test driver, each a thin wrapper of one INT 21h
// function. All addresses are in the driver's one segment.
#pragma once

#include <cstddef>
#include <cstdint>

struct DosRegisters {
  std::uint16_t Ax;
  std::uint16_t Bx;
  std::uint16_t Cx;
  std::uint16_t Dx;
};

// One DOS call; gives whether DOS set the carry flag, that is refused it.
bool CallDos(DosRegisters& r);

// An address in the driver's segment, as DOS takes it in DX.
std::uint16_t Offset(const void* address);
std::uint16_t Offset(void (*handler)());
std::uint16_t CodeSegment();
// segment:offset of one of the driver's handlers, as an interrupt vector.
std::uint32_t FarAddress(void (*handler)());
void SetVector(std::uint8_t number, std::uint32_t vector);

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
