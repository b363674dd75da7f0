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
  if (!CallDos(r)) return {r.Ax, 0};
  const int deviceError = DosDeviceErrorSeen != 0 ? (DosDeviceErrorCode & 0xFF) : NoDeviceError;
  return {0, DosErrorNumber(r.Ax, deviceError)};
}

void OsTakeOverNotices() {
  SavedBreak = GetVector(BreakVector);
  SavedDeviceError = GetVector(DeviceErrorVector);
  PutOwnHandlers();
}

void OsReleaseNotices() { PutSystemHandlers(); }

bool OsBreakPending() { return DosBreakSeen != 0; }

void OsWriteReport(const char* text, std::size_t length) {
  // Handle 2 is the console, which the shell never redirects. The system's
  // handlers are back by now, but a Ctrl-C or a device error during this
  // write must not reach them: the system's break handler would end the
  // program with an exit code of its own, and its device-error handler
  // would ask the user. For this one write the program's own are in place
  // again, and what they record is not looked at.
  PutOwnHandlers();
  DosRegisters r{0x4000, StandardError, static_cast<std::uint16_t>(length), Offset(text)};
  CallDos(r);
  PutSystemHandlers();
}

void OsExit(int status) {
  const auto ax = static_cast<std::uint16_t>(0x4C00u | (static_cast<unsigned>(status) & 0xFFu));
  asm volatile("int $0x21" : : "a"(ax));
  __builtin_unreachable();
}
