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

std::uint32_t SavedBreak = 0;
std::uint32_t SavedDeviceError = 0;

// AH=35h: interrupt vector `number`.
std::uint32_t GetVector(std::uint8_t number) {
  auto ax = static_cast<std::uint16_t>(0x3500u | number);
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  asm volatile(
      "pushw %%es\n\t"
      "int $0x21\n\t"
      "movw %%es, %1\n\t"
      "popw %%es"
      : "+a"(ax), "=c"(segment), "=b"(offset)
      :
      : "memory");
  return (std::uint32_t{segment} << 16) | offset;
}

bool TakenOver = false;

void PutOwnHandlers() {
  SetVector(BreakVector, FarAddress(DosOnBreak));
  SetVector(DeviceErrorVector, FarAddress(DosOnDeviceError));
}

// The break vector last: until then a Ctrl-C still reaches the program.
void PutSystemHandlers() {
  SetVector(DeviceErrorVector, SavedDeviceError);
  SetVector(BreakVector, SavedBreak);
}

}  // namespace

bool OsStdoutIsDevice() {
  // IOCTL "get device information": bit 7 is set for a character device.
  DosRegisters r{0x4400, StandardOutput, 0, 0};
  return !CallDos(r) && (r.Dx & 0x80u) != 0;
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

void OsTakeOverNotices() {
  SavedBreak = GetVector(BreakVector);
  SavedDeviceError = GetVector(DeviceErrorVector);
  PutOwnHandlers();
  TakenOver = true;
}

// The program's handlers stay in place until OsExit, and what they record
// from here on is not looked at, so a Ctrl-C or a device error can no
// longer change how the run ends. Were the system's put back now, a Ctrl-C
// during the report's write, or while the program's were put in place
// again for it, would reach the system's break handler, which ends the
// program with an exit code of its own and no report; and a device error
// would ask the user.
void OsReleaseNotices() {}

bool OsBreakPending() { return DosBreakSeen != 0; }

void OsWriteReport(const char* text, std::size_t length) {
  // Handle 2 is the console, which the shell never redirects.
  DosRegisters r{0x4000, StandardError, static_cast<std::uint16_t>(length), Offset(text)};
  CallDos(r);
}

void OsExit(int status) {
  // The system's handlers come back as the last DOS calls before the end,
  // the device-error handler first.
  if (TakenOver) PutSystemHandlers();
  const auto ax = static_cast<std::uint16_t>(0x4C00u | (static_cast<unsigned>(status) & 0xFFu));
  asm volatile("int $0x21" : : "a"(ax));
  __builtin_unreachable();
}
