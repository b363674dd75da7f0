// SPDX-License-Identifier: MIT
// The platform layer on MS-DOS, in real mode, through INT 21h. Standard
// output is handle 1. For the duration of the run, the console break and
// device errors go to the program's own INT 23h and INT 24h handlers.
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
volatile std::uint16_t DosDeviceErrorCode = 0;  // DI as DOS gave it, the code in its low byte
void DosOnBreak();
void DosOnDeviceError();
}

// DOS calls both handlers with its own registers and segments. So they
// reach the flags through CS, which is the program's one segment, and
// change nothing but what they answer. The break handler returns with
// IRET, so DOS resumes the call that it interrupted. The run ends itself
// once that call is back. The device-error handler answers Fail (AL=3).
// The write then fails at once instead of asking the user Abort, Retry,
// Ignore.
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

constexpr std::uint16_t StandardInput = 0;
constexpr std::uint16_t StandardOutput = 1;
constexpr std::uint16_t StandardError = 2;
constexpr std::uint8_t BreakVector = 0x23;
constexpr std::uint8_t DeviceErrorVector = 0x24;

// Bits of the device information word (IOCTL 4400h and 4401h).
constexpr std::uint16_t ConsoleInputBit = 0x01;
constexpr std::uint16_t ConsoleBits = 0x03;  // the console's input or its output
constexpr std::uint16_t RawBit = 0x20;       // raw (binary) mode
constexpr std::uint16_t DeviceBit = 0x80;    // a character device, not a file

// The device's information as the program found it, once the program has
// set raw mode on it and so must give the device its own mode back.
std::uint16_t DeviceMode = 0;
bool RawModeSet = false;

// IOCTL 4401h sets the device information of standard output. Only the
// low byte can be set. DOS wants the high byte 0.
bool SetDeviceMode(std::uint16_t information) {
  DosRegisters r{0x4401, StandardOutput, 0, static_cast<std::uint16_t>(information & 0xFFu)};
  return !CallDos(r);
}

// Each write to standard output steps this byte by 2, and the write at
// which it carries out is checked for a break first: one write in 128.
// It starts at 0FEh so that the first write is checked too, and a break
// typed as the program starts ends it before any byte goes out.
std::uint8_t BreakCheckPhase = 0xFE;

// Steps the phase, and gives whether a break came in the check that the
// carry calls for. AH=0Bh, "get standard input status", is DOS's own break
// check, whatever BREAK says. A break there calls the program's INT 23h
// handler, which records it. The answer in AL is not needed.
bool CheckForBreakEvery128Writes() {
  asm goto(
      "addb $2, %0\n\t"
      "jnc %l[unchecked]\n\t"
      "movb $0x0b, %%ah\n\t"
      "int $0x21"
      : "+m"(BreakCheckPhase)
      :
      : "ax", "cc", "memory"
      : unchecked);
  return DosBreakSeen != 0;
  // cppcheck-suppress unusedLabel ; the asm jumps to it
unchecked:
  return false;
}

// The console's device name, as AH=3Dh opens it.
const char ConsoleName[] = "CON";

// DOS's break check reads standard input: MS-DOS takes a Ctrl-C, Ctrl-S
// or Ctrl-P that waits there, from a file or a port too. So a handle 0
// that is not the console becomes the console for the run.
//
// The handle is the program's own: closing it leaves the shell's file
// open, and DOS closes the program's handles as it ends. DOS gives an open
// the lowest free handle, so once 0 is closed the console lands there,
// also where the program started with no handle 0 or with every handle
// taken. A handle 0 that DOS could not close gets the console forced onto
// it. A handle is never forced onto itself, which some kernels take as a
// close. Where the console cannot be opened, handle 0 stays closed; MS-DOS
// asks the console device before handle 0, so it still sees a Ctrl-C at
// the keyboard.
void MakeConsoleTheInput() {
  DosRegisters query{0x4400, StandardInput, 0, 0};
  const std::uint16_t console = DeviceBit | ConsoleInputBit;
  if (!CallDos(query) && (query.Dx & console) == console) return;
  DosRegisters close{0x3E00, StandardInput, 0, 0};
  CallDos(close);
  DosRegisters open{0x3D00, 0, 0, Offset(ConsoleName)};
  if (CallDos(open) || open.Ax == StandardInput) return;
  DosRegisters onto{0x4600, open.Ax, StandardInput, 0};
  CallDos(onto);
  DosRegisters copy{0x3E00, open.Ax, 0, 0};
  CallDos(copy);
}

}  // namespace

// A character device other than the console is put in raw mode before the
// first write. In DOS's cooked mode every 09h byte would go out as spaces,
// and a 1Ah byte would end the write. The console keeps its mode: the
// bytes on a screen do not matter, and a cooked write is checked for a
// break at every byte. Where DOS refuses the change, the run goes on in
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
  // With BREAK=OFF, DOS looks for a break neither in a raw write nor in a
  // write to a file, so the program asks it. A break cuts the write off
  // before it is made.
  if (CheckForBreakEvery128Writes()) return {0, 0};
  DosDeviceErrorSeen = 0;
  DosRegisters r{0x4000, StandardOutput, static_cast<std::uint16_t>(count), Offset(bytes)};
  const bool refused = CallDos(r);
  // A device error that the handler saw decides the write, whatever DOS
  // gives back after the handler's Fail: a kernel that writes out its
  // buffers late returns the write as made, in part or in full, and the
  // bytes lost may be an earlier write's. The code is DI's low byte; its
  // high byte is undefined, and code 0 is write protection.
  const std::size_t taken = refused ? 0u : r.Ax;
  if (DosDeviceErrorSeen != 0) return {taken, DosErrorNumber(0, DosDeviceErrorCode & 0xFF)};
  if (!refused) return {taken, 0};
  return {0, DosErrorNumber(r.Ax, NoDeviceError)};
}

// Both handlers go into the interrupt table before the program's first
// DOS call. DOS with BREAK=ON looks for a Ctrl-C as each call begins, and
// the shell's handler would end the run there with 0 and nothing written.
// The system's vectors are not kept: DOS put them in the program segment
// prefix as the program started, and takes INT 22h, 23h and 24h back from
// there as it ends.
void OsTakeOverNotices() {
  WriteVector(BreakVector, FarAddress(DosOnBreak));
  WriteVector(DeviceErrorVector, FarAddress(DosOnDeviceError));
  MakeConsoleTheInput();
}

// The program's handlers stay in place to the end, AH=4Ch included. What
// they record from here on is not looked at, so a Ctrl-C or a device error
// can no longer change how the run ends. The system's must not come back
// before the end: a Ctrl-C in the report's write or as AH=4Ch begins would
// end the program with 0 and no report, and a device error would ask the
// user.
void OsReleaseNotices() {}

bool OsBreakPending() { return DosBreakSeen != 0; }

void OsWriteReport(const char* text, std::size_t length) {
  // Handle 2 is the console, which the shell never redirects.
  DosRegisters r{0x4000, StandardError, static_cast<std::uint16_t>(length), Offset(text)};
  CallDos(r);
}

// The device gets its own mode back. The vectors come back with the end.
void OsExit(int status) {
  if (RawModeSet) SetDeviceMode(DeviceMode);
  const auto ax = static_cast<std::uint16_t>(0x4C00u | (static_cast<unsigned>(status) & 0xFFu));
  asm volatile("int $0x21" : : "a"(ax));
  __builtin_unreachable();
}
