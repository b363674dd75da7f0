// SPDX-License-Identifier: MIT
// The low level of the test driver: the INT 21h hook that lets the driver
// see, and change, every DOS call of the program it runs, and the few
// machine operations that C++ cannot say. interpose.cpp implements them.
#pragma once

#include <cstdint>

// The registers of an intercepted DOS call, as the program made it. The
// hook copies them in before DrvOnDos and back out after it.
struct DrvRegisters {
  std::uint32_t Eax;
  std::uint32_t Ebx;
  std::uint32_t Ecx;
  std::uint32_t Edx;
  std::uint32_t Esi;
  std::uint32_t Edi;
  std::uint32_t Ebp;
  std::uint16_t Ds;
  std::uint16_t Es;
};

enum DrvAction : std::uint32_t {
  DrvPassOn = 0,        // DOS makes the call, with the registers as DrvOnDos left them
  DrvAnswerCarry = 1,   // the program gets the registers back with the carry flag set
  DrvAnswerNoCarry = 2  // the same, with the carry flag clear
};

extern "C" {
extern DrvRegisters DrvCall;
// Non-zero while the program runs: only then does the hook look at calls.
extern volatile std::uint8_t DrvHookOn;
// Decides what becomes of one DOS call of the program. Runs on a stack of
// its own, with interrupts off, and must not call DOS.
DrvAction DrvOnDos();

// The hook, and the driver's stand-ins for the system's own break and
// device-error handling while the program runs: they only record that they
// were called (in DrvSystemBreakCalls and DrvSystemDeviceErrorCalls). The
// device-error stand-in answers Fail, the break stand-in resumes the call.
void DrvHook();
void DrvSystemBreak();
void DrvSystemDeviceError();
extern volatile std::uint16_t DrvSystemBreakCalls;
extern volatile std::uint16_t DrvSystemDeviceErrorCalls;
// Where the hook passes calls on to: the INT 21h vector before it.
extern std::uint32_t DrvDosVector;

// Calls the interrupt handler at `vector` (segment in the upper half) as
// DOS does, with AX and DI as given and BP:SI on a device header; gives AX
// as the handler left it. DrvReturnedFar tells whether the handler
// returned with RETF, leaving the flags on the stack, instead of IRET.
std::uint16_t DrvCallHandler(std::uint32_t vector, std::uint32_t ax, std::uint32_t di);
extern volatile std::uint16_t DrvReturnedFar;

// Calls DOS itself, past the hook, with AX, BX, CX and DX as given and DS
// the driver's segment. Gives AX, with bit 16 set when DOS set the carry
// flag, and leaves DX in DrvCallDx. DrvOnDos may use it, since the
// program's call has not reached DOS.
std::uint32_t DrvCallDos(std::uint32_t ax, std::uint32_t bx, std::uint32_t cx, std::uint32_t dx);
extern volatile std::uint16_t DrvCallDx;

// Runs the program (AX=4B00h) with the parameter block at `block`; gives
// AX, and whether DOS refused, as a negative number.
std::int32_t DrvExec(const char* path, const void* block);
}

// The low 16 bits of a register of DrvCall, and setting them alone.
inline std::uint16_t Low16(std::uint32_t value) {
  return static_cast<std::uint16_t>(value & 0xFFFFu);
}
inline void SetLow16(std::uint32_t& reg, std::uint16_t value) { reg = (reg & 0xFFFF0000u) | value; }

// The word at segment:offset, anywhere in memory, and setting it.
std::uint16_t ReadFarWord(std::uint16_t segment, std::uint16_t offset);
void WriteFarWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t word);

// The interrupt vector `number` as it is in the table: segment:offset
// (int21.hpp's WriteVector stores one).
std::uint32_t ReadVector(std::uint8_t number);
