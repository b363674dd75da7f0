// SPDX-License-Identifier: MIT
// The platform layer on MS-DOS, in real mode, through INT 21h. Standard
// output is handle 1; the console break and device errors are the
// program's own INT 23h and INT 24h handlers for the duration of the run.
#include <cstddef>
#include <cstdint>

#include "platform/dos/dos_errors.hpp"
#include "platform/dos/int21.hpp"
#include "platform/platform.hpp"

// Set by the handlers below, which DOS calls from inside a DOS call of the
// program, and read by the run after that call.
extern "C" {
volatile std::uint8_t DosBreakSeen = 0;
volatile std::uint8_t DosDeviceErrorSeen = 0;
volatile std::uint16_t DosDeviceErrorCode = 0;  // DI as DOS gave it; the code is its low byte
void DosOnBreak();
void DosOnDeviceError();
}

// DOS calls both with its own registers and segments, so they reach the
// flags through CS, which is the program's one segment, and change nothing
// else but what they answer. The break handler returns with IRET, so DOS
// resumes the call that it interrupted; the run ends itself once that call
// is back. The device-error handler answers Fail (AL=3), so that the write
// fails at once instead of asking the user Abort, Retry, Ignore.
asm(R"(
    .pushsection .text.dos_handlers, "ax", @progbits
    .code16
DosOnBreak:
    movb $1, %cs:DosBreakSeen
    iretw
DosOnDeviceError:
    movw %di, %cs:DosDeviceErrorCode
    movb $1, %cs:DosDeviceErrorSeen
    movb $3, %al
    iretw
    .code16gcc
    .popsection
)");

namespace {

constexpr std::uint16_t StandardOutput = 1;
constexpr std::uint16_t StandardError = 2;
constexpr std::uint8_t BreakVector = 0x23;
constexpr std::uint8_t DeviceErrorVector = 0x24;

// Bits of the device information word (IOCTL 4400h and 4401h).
constexpr std::uint16_t ConsoleBits = 0x03;  // the console's input or its output
constexpr std::uint16_t RawBit = 0x20;       // raw (binary) mode
constexpr std::uint16_t DeviceBit = 0x80;    // a character device, not a file

// The device's information as the program found it, once the program has
// set raw mode on it and so must give the device its own mode back.
std::uint16_t DeviceMode = 0;
bool RawModeSet = false;

// IOCTL 4401h: sets the device information of standard output. Only the
// low byte can be set, and DOS wants the high byte 0.
bool SetDeviceMode(std::uint16_t information) {
  DosRegisters r{0x4401, StandardOutput, 0, static_cast<std::uint16_t>(information & 0xFFu)};
  return !CallDos(r);
}

}  // namespace

// IOCTL 4400h, "get device information", once at the start. A character
// device other than the console is put in raw mode before the first
// write: in DOS's cooked mode every 09h byte would go out as spaces and
// every 1Ah byte would be dropped and reported as not taken, and DOS would
// look for a Ctrl-C at every byte even with BREAK=OFF. The console keeps
// its mode: the bytes on a screen do not matter, and in raw mode DOS with
// BREAK=OFF would no longer see a Ctrl-C there, so a run to the screen
// could not be stopped. Where DOS refuses the change, the run goes on in
// the device's own mode.
bool OsStdoutIsDevice() {
  DosRegisters r{0x4400, StandardOutput, 0, 0};
  if (CallDos(r) || (r.Dx & DeviceBit) == 0) return false;
  const std::uint16_t information = r.Dx;
  if ((information & (ConsoleBits | RawBit)) == 0 && SetDeviceMode(information | RawBit)) {
    DeviceMode = information;
    RawModeSet = true;
  }
  return true;
}

OsWriteOutcome OsWriteStdout(const unsigned char* bytes, std::size_t count) {
  // The stream hands over at most one buffer of 128 bytes at a time.
  DosDeviceErrorSeen = 0;
  DosRegisters r{0x4000, StandardOutput, static_cast<std::uint16_t>(count), Offset(bytes)};
  const bool refused = CallDos(r);
  // A device error that the handler saw decides the write, whatever DOS
  // gives back after the handler's Fail: a kernel that writes out its
  // buffers late returns the write with the carry clear and the bytes it
  // kept counted as taken, all of them or some, and the bytes lost may be
  // an earlier write's. Whether the handler was called is the test: code 0
  // is write protection, and DI's high byte is undefined.
  const std::size_t taken = refused ? 0u : r.Ax;
  if (DosDeviceErrorSeen != 0) return {taken, DosErrorNumber(0, DosDeviceErrorCode & 0xFF)};
  if (!refused) return {taken, 0};
  return {0, DosErrorNumber(r.Ax, NoDeviceError)};
}

// The system's vectors are not kept: DOS keeps those that were in place
// when the program started in its program segment prefix, and puts INT
// 22h, 23h and 24h back from there as the program ends.
void OsTakeOverNotices() {
  SetVector(BreakVector, FarAddress(DosOnBreak));
  SetVector(DeviceErrorVector, FarAddress(DosOnDeviceError));
}

// The program's handlers stay in place to the end, AH=4Ch included, and
// what they record from here on is not looked at, so a Ctrl-C or a device
// error can no longer change how the run ends. Were the system's put back
// before the end, a Ctrl-C during the report's write, or at the look for
// one that DOS with BREAK=ON makes as AH=4Ch begins, would reach the
// system's break handler, which ends the program with an exit code of its
// own (0) and no report; and a device error would ask the user.
void OsReleaseNotices() {}

bool OsBreakPending() { return DosBreakSeen != 0; }

void OsWriteReport(const char* text, std::size_t length) {
  // Handle 2 is the console, which the shell never redirects.
  DosRegisters r{0x4000, StandardError, static_cast<std::uint16_t>(length), Offset(text)};
  CallDos(r);
}

// The device gets its own mode back; the vectors come back with the end.
void OsExit(int status) {
  if (RawModeSet) SetDeviceMode(DeviceMode);
  const auto ax = static_cast<std::uint16_t>(0x4C00u | (static_cast<unsigned>(status) & 0xFFu));
  asm volatile("int $0x21" : : "a"(ax));
  __builtin_unreachable();
}
