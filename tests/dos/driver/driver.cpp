// SPDX-License-Identifier: MIT
// TESTDRV.COM: runs TONEGEN.COM once, as DOS would, with one fault of the
// case's kind put into its calls, and writes down what it saw.
//
//   TESTDRV NAME KIND N VALUE [COUNT [MEMORY [INFORMATION]]]
//
// The program's standard output goes to NAME.WAV and its standard error to
// NAME.ERR. NAME.LOG gets one line of "key=value" words. KIND is one fault
// letter, after any of these:
//   D  the IOCTL query of standard output says "character device", one
//      that is not the console, in cooked mode (device information 0080h)
//   C  the same for the console (80D3h: its input and output)
//   Q  the IOCTL query of standard output fails
//   U  the device refuses a change of its mode (IOCTL 4401h)
//   Z  DI's high byte is 0 when the device-error handler is called, not
//      0A5h (DOS leaves it undefined; the code is the low byte)
//   W  from hand-over N on, a console break at every later DOS call of the
//      program, the look that DOS with BREAK=ON makes as AH=4Ch begins
//      included: the program's way out
//   I  standard input is the file NAME.IN, not the console
//   J  standard input is NUL, a character device that is not the console
//   O  standard input is closed: the program starts with no handle 0
//   H  every handle of the program is taken as it starts: copies of
//      handle 1 fill its free ones before its first call
// The fault letters:
//   N  no fault: the run as it is, with its calls counted
//   R  hand-over N is refused with DOS error code VALUE
//   S  hand-over N takes only VALUE bytes
//   E  hand-over N meets a device error with code VALUE: the program's
//      INT 24h handler is called as DOS calls it, and the write fails
//      (error 83) when it answers Fail
//   P  as E, but then DOS makes the write as if nothing had failed, taking
//      only COUNT bytes, carry clear, as a real kernel may
//   F  as P, but DOS takes all the bytes, carry clear
//   B  a console break during hand-over N: the program's INT 23h handler
//      is called as DOS calls it, and the write resumes when it returns
//      with IRET
//   K  a Ctrl-C typed during hand-over N with BREAK=OFF. It waits until a
//      call in which DOS looks for one: a console function (AH=01h to 0Ch
//      but 06h and 07h, AH=0Bh among them) or a write to a device in
//      cooked mode, hand-over N itself included. A raw write, a write to a
//      file and every other call pass it by. With N 0 it is typed
//      before the program starts.
//   X  as R, and then a console break during the report's write to
//      handle 2
//   A  a Ctrl-C typed with BREAK=ON just before the program's call N
//      among those whose AX is VALUE and BX is COUNT (VALUE 0: among all
//      its calls). DOS with BREAK=ON looks for one as every call begins,
//      so the break comes at that call's entry, before DOS makes it.
//   M  no fault, but only VALUE paragraphs (of 16 bytes) of memory are
//      left for the program
// MEMORY, when not 0, is the paragraphs left for the program in a case of
// another letter; otherwise it gets all the free memory but the guard.
// INFORMATION, when not 0, is the device information word that D or C
// starts with, instead of 0080h or 80D3h.
//
// The console functions model MS-DOS's look at standard input too. Where
// handle 0 is not the console, a Ctrl-C, Ctrl-S or Ctrl-P that waits there
// is read, and a Ctrl-C so read is a break. The log counts the program's
// own reads of input (none are expected), gives where NAME.IN stands,
// whether the program's handle 0 is the console at its first hand-over and
// as it calls AH=4Ch, and how many of its handles were free as it started.
// Its block is always followed by a guard of 64 KiB (arena.hpp), whose
// pattern and arena header must be as they were when the program calls
// AH=4Ch, and DOS's chain of arenas as it was once the program has ended.
// A hand-over is a write to handle 1. While the program runs, the break
// and device-error vectors are the driver's stand-ins for the system's own
// handling, which only count their calls; a break that reaches the
// system's at the entry of a call (A, W) ends the program there with 0, as
// the system's own does.
// As a kernel does, the driver then puts INT 22h, 23h and 24h back from
// the program's segment prefix, where DOS kept them when it started the
// program; after the program, both vectors must be the stand-ins again.
//
// On a device (D, C) the driver stands for the device as DOS drives it
// (device.hpp); what reaches the device is NAME.WAV.
#include <cstddef>
#include <cstdint>

#include "tests/dos/driver/arena.hpp"
#include "tests/dos/driver/device.hpp"
#include "tests/dos/driver/dos_calls.hpp"
#include "tests/dos/driver/interpose.hpp"

namespace {

struct Case {
  char Name[9] = {};
  char Fault = 'N';
  char Query = 0;  // 0: as DOS answers, 'D', 'C': a character device, 'Q': the query fails
  bool RefusesMode = false;
  bool DiHighZero = false;
  bool BreaksOnTheWayOut = false;
  bool InputRedirected = false;
  bool InputFromNul = false;
  bool InputClosed = false;
  bool HandlesTaken = false;
  std::uint32_t At = 0;
  std::uint16_t Value = 0;
  std::uint16_t Count = 0;
  std::uint16_t Memory = 0;       // paragraphs left for the program, 0: all but the guard
  std::uint16_t Information = 0;  // the device's word, 0: 0080h or 80D3h
};

struct Seen {
  std::uint32_t HandOvers = 0;
  bool Made = false;    // hand-over At came and the fault was put in
  bool Past = false;    // hand-over At has come
  bool Exited = false;  // the program called AH=4Ch
  bool BreakBack = false;
  bool DeviceErrorBack = false;
  std::uint16_t Answer = 0xFFFF;     // AL from the device-error handler
  std::uint16_t ReturnedFar = 0;     // the break handler returned with RETF
  std::uint16_t WayOutBreaks = 0;    // breaks put into the calls after hand-over At
  std::uint16_t Memory = 0;          // the program's paragraphs, from its segment prefix
  std::uint16_t ModeAtEnd = 0;       // the device's information when the program called AH=4Ch
  bool Written = false;              // a hand-over has come
  bool RawAtFirst = false;           // raw mode was on at the first hand-over
  bool GuardSet = false;             // the guard was put right after the program's block
  bool GuardIntact = false;          // at AH=4Ch, the guard held its pattern and its header
  bool ArenasIntact = false;         // after the run, the chain of arenas was as before it
  bool BreakWaiting = false;         // a Ctrl-C typed with BREAK=OFF, not yet delivered
  std::uint16_t BreakCall = 0;       // the function (AH) of the call that delivered it
  std::uint32_t BreakHandOvers = 0;  // the hand-overs made when it was delivered
  std::uint16_t InputReads = 0;      // the program's calls that read input
  std::uint16_t InputTaken = 0;      // bytes of NAME.IN that the console functions took
  std::uint32_t InputAt = 0;         // where NAME.IN stood after the run
  bool InputConsole = true;          // the program's handle 0 was the console where looked at
  bool Started = false;              // the program has made its first DOS call
  std::uint16_t HandlesFree = 0;     // the program's free handles as its first call began
  std::uint16_t CallsMatched = 0;    // the program's calls that fit A's AX and BX
};

Case TheCase;
Seen TheRun;
DrvMemory TheMemory;
std::uint32_t SystemBreak = 0;
std::uint32_t SystemDeviceError = 0;

DrvDevice TheDevice;

// The command tail, from the program segment prefix: a length byte at 80h
// and the text after it. The address is loaded by hand: to the compiler a
// pointer that small looks like a mistake.
void ReadCommandTail(char (&tail)[128]) {
  const unsigned char* psp = nullptr;
  asm("movl $0x80, %0" : "=r"(psp));
  const unsigned length = psp[0] < 127 ? psp[0] : 127;
  for (unsigned i = 0; i < length; ++i) tail[i] = static_cast<char>(psp[1 + i]);
  tail[length] = '\0';
}

const char* SkipSpaces(const char* at) {
  while (*at == ' ' || *at == '\t') ++at;
  return at;
}

const char* ReadNumber(const char* at, std::uint32_t& number) {
  at = SkipSpaces(at);
  number = 0;
  while (*at >= '0' && *at <= '9') number = number * 10 + static_cast<std::uint32_t>(*at++ - '0');
  return at;
}

bool ParseCase(Case& c) {
  char tail[128];
  ReadCommandTail(tail);
  const char* at = SkipSpaces(tail);
  std::size_t length = 0;
  while (*at != '\0' && *at != ' ' && length < 8) c.Name[length++] = *at++;
  at = SkipSpaces(at);
  for (;; ++at) {
    if (*at == 'D' || *at == 'C' || *at == 'Q') {
      c.Query = *at;
    } else if (*at == 'U') {
      c.RefusesMode = true;
    } else if (*at == 'Z') {
      c.DiHighZero = true;
    } else if (*at == 'W') {
      c.BreaksOnTheWayOut = true;
    } else if (*at == 'I') {
      c.InputRedirected = true;
    } else if (*at == 'J') {
      c.InputFromNul = true;
    } else if (*at == 'O') {
      c.InputClosed = true;
    } else if (*at == 'H') {
      c.HandlesTaken = true;
    } else {
      break;
    }
  }
  c.Fault = *at != '\0' ? *at++ : 'N';
  std::uint32_t value = 0;
  std::uint32_t count = 0;
  std::uint32_t memory = 0;
  std::uint32_t information = 0;
  at = ReadNumber(at, c.At);
  at = ReadNumber(at, value);
  at = ReadNumber(at, count);
  at = ReadNumber(at, memory);
  ReadNumber(at, information);
  c.Value = Low16(value);
  c.Count = Low16(count);
  c.Information = Low16(information);
  c.Memory = c.Fault == 'M' ? c.Value : Low16(memory);
  return length > 0;
}

// NAME and an extension, as a DOS path.
void PathOf(char (&path)[13], const char* name, const char* extension) {
  std::size_t i = 0;
  while (name[i] != '\0') {
    path[i] = name[i];
    ++i;
  }
  for (std::size_t j = 0; j < 5; ++j) path[i + j] = extension[j];
}

// Calls the program's device-error handler, or whatever is on INT 24h, as
// DOS calls it for hand-over At, and keeps its answer.
void MeetDeviceError() {
  // AH: a write that may be failed, retried or ignored, in a disk's data
  // area or (bit 7) on a character device; AL: drive C:. The high byte of
  // DI is not the code's, so it holds something else, or nothing.
  const unsigned flags = TheCase.Query == 'D' ? 0xB9u : 0x3Fu;
  const unsigned high = TheCase.DiHighZero ? 0x00u : 0xA5u;
  const auto di = static_cast<std::uint16_t>((high << 8) | (TheCase.Value & 0xFFu));
  TheRun.Answer = Low16(DrvCallHandler(ReadVector(0x24), (flags << 8) | 2u, di) & 0xFFu);
}

// A console break during the call being made: whatever is on INT 23h is
// called as DOS calls it.
void MeetBreak() {
  DrvCallHandler(ReadVector(0x23), Low16(DrvCall.Eax), Low16(DrvCall.Edi));
  TheRun.ReturnedFar = static_cast<std::uint16_t>(TheRun.ReturnedFar | DrvReturnedFar);
}

}  // namespace

namespace {

bool OnADevice() { return TheCase.Query == 'D' || TheCase.Query == 'C'; }

// The fault of hand-over At: the action for the write, which a pass on
// leaves to DOS, or to the device's cooked mode.
DrvAction PutFault() {
  TheRun.Past = true;
  TheRun.Made = TheCase.Fault != 'N' && TheCase.Fault != 'M';
  switch (TheCase.Fault) {
    case 'R':
    case 'X':
      SetLow16(DrvCall.Eax, TheCase.Value);
      return DrvAnswerCarry;
    case 'S':
      if (TheCase.Value < Low16(DrvCall.Ecx)) SetLow16(DrvCall.Ecx, TheCase.Value);
      return DrvPassOn;
    case 'E':
      MeetDeviceError();
      if (TheRun.Answer != 3) return DrvPassOn;
      SetLow16(DrvCall.Eax, 83);  // fail on INT 24h
      return DrvAnswerCarry;
    case 'P':
      MeetDeviceError();
      if (TheCase.Count < Low16(DrvCall.Ecx)) SetLow16(DrvCall.Ecx, TheCase.Count);
      return DrvPassOn;
    case 'F':
      MeetDeviceError();
      return DrvPassOn;
    case 'B':
      MeetBreak();
      return DrvPassOn;
    case 'K':
      TheRun.Made = false;
      TheRun.BreakWaiting = true;
      return DrvPassOn;
    default:
      return DrvPassOn;
  }
}

// Whether DOS with BREAK=OFF looks for a break in the call in DrvCall: a
// console function that checks, or a write to the device in cooked mode.
bool DosLooksForABreak() {
  const auto ah = static_cast<std::uint8_t>(Low16(DrvCall.Eax) >> 8);
  if (ah >= 0x01 && ah <= 0x0C && ah != 0x06 && ah != 0x07) return true;
  return ah == 0x40 && Low16(DrvCall.Ebx) == 1 && OnADevice() && !IsRaw(TheDevice);
}

// Delivers a waiting Ctrl-C where DOS would.
void DeliverWaitingBreak() {
  if (!TheRun.BreakWaiting || !DosLooksForABreak()) return;
  TheRun.BreakWaiting = false;
  TheRun.Made = true;
  TheRun.BreakCall = static_cast<std::uint16_t>(Low16(DrvCall.Eax) >> 8);
  TheRun.BreakHandOvers = TheRun.HandOvers;
  MeetBreak();
}

// Looks whether the program's handle 0 is the console, and clears
// InputConsole where it is not.
void LookAtInput() {
  const std::uint32_t input = DrvCallDos(0x4400, 0, 0, 0);
  if ((input & 0x10000u) != 0 || (DrvCallDx & 0x81u) != 0x81u) TheRun.InputConsole = false;
}

// A break as the call in DrvCall begins, where DOS with BREAK=ON looks for
// one. Whatever is on INT 23h is called. Where that is the system's, which
// ends the program, the call becomes AH=4Ch with exit code 0. Gives
// whether it did.
bool BreakAtEntry() {
  const std::uint16_t before = DrvSystemBreakCalls;
  MeetBreak();
  if (DrvSystemBreakCalls == before) return false;
  SetLow16(DrvCall.Eax, 0x4C00);
  return true;
}

// The program's free handles: the 0FFh entries of the handle table that
// its segment prefix points to (size at 32h, far address at 34h).
std::uint16_t FreeHandles() {
  const std::uint16_t psp = DrvCall.Ds;
  const std::uint16_t size = ReadFarWord(psp, 0x32);
  const std::uint16_t offset = ReadFarWord(psp, 0x34);
  const std::uint16_t segment = ReadFarWord(psp, 0x36);
  std::uint16_t free = 0;
  for (std::uint16_t i = 0; i < size; ++i) {
    const auto at = static_cast<std::uint16_t>(offset + i);
    const auto word = ReadFarWord(segment, static_cast<std::uint16_t>(at & 0xFFFEu));
    const auto entry = (at & 1u) != 0 ? word >> 8 : word & 0xFFu;
    if (entry == 0xFF) ++free;
  }
  return free;
}

// Whether the call in DrvCall is the one before which A's Ctrl-C is typed.
bool IsTheBreaksCall() {
  if (TheCase.Fault != 'A' || TheRun.Past) return false;
  const bool fits = TheCase.Value == 0 ||
                    (Low16(DrvCall.Eax) == TheCase.Value && Low16(DrvCall.Ebx) == TheCase.Count);
  return fits && ++TheRun.CallsMatched == TheCase.At;
}

// Whether the call in DrvCall reads standard input: AH=3Fh on handle 0,
// or a console function that reads a character or a line.
bool ReadsInput() {
  const std::uint16_t ax = Low16(DrvCall.Eax);
  const auto ah = static_cast<std::uint8_t>(ax >> 8);
  const auto al = static_cast<std::uint8_t>(ax & 0xFFu);
  if (ah == 0x3F) return Low16(DrvCall.Ebx) == 0;
  if (ah == 0x06) return (Low16(DrvCall.Edx) & 0xFFu) == 0xFF;
  if (ah == 0x0C) return al == 0x01 || al == 0x06 || al == 0x07 || al == 0x08 || al == 0x0A;
  return ah == 0x01 || ah == 0x07 || ah == 0x08 || ah == 0x0A;
}

// AH=0Bh as MS-DOS makes it, where handle 0 is not the console: the byte
// that waits on standard input is read, and put back unless it is a
// Ctrl-C, Ctrl-S or Ctrl-P, which DOS takes. A Ctrl-C so taken is a break.
// AL gives whether a byte waits. Gives false where handle 0 is the console
// or closed, for DOS to answer as it does.
bool AnswerInputStatus() {
  const std::uint32_t query = DrvCallDos(0x4400, 0, 0, 0);
  if ((query & 0x10000u) != 0) return false;
  const std::uint16_t console = 0x81;
  if ((DrvCallDx & console) == console) return false;
  char byte = 0;
  const std::uint32_t read = DrvCallDos(0x3F00, 0, 1, Offset(&byte));
  const bool waits = (read & 0x10000u) == 0 && Low16(read) == 1;
  if (waits && (byte == 0x03 || byte == 0x13 || byte == 0x10)) {
    ++TheRun.InputTaken;
    if (byte == 0x03) MeetBreak();
  } else if (waits) {
    DrvCallDos(0x4201, 0, 0xFFFF, 0xFFFF);  // back by one byte
  }
  SetLow16(DrvCall.Eax,
           static_cast<std::uint16_t>((Low16(DrvCall.Eax) & 0xFF00u) | (waits ? 0xFFu : 0u)));
  return true;
}

// AH=4Ch. As DOS does, the vectors come back from the segment prefix (DS:
// a .COM program's segment is its prefix): 22h at 0Ah, 23h at 0Eh, 24h at
// 12h.
void EndProgram() {
  TheRun.Exited = true;
  TheRun.ModeAtEnd = TheDevice.Information;
  TheRun.GuardIntact = GuardHeld(TheMemory);
  LookAtInput();
  const std::uint16_t psp = DrvCall.Ds;
  // At offset 2, the segment past the program's memory.
  TheRun.Memory = static_cast<std::uint16_t>(ReadFarWord(psp, 2) - psp);
  for (std::uint8_t vector = 0x22; vector <= 0x24; ++vector) {
    const auto at = static_cast<std::uint16_t>(0x0A + 4 * (vector - 0x22));
    WriteVector(vector,
                (std::uint32_t{ReadFarWord(psp, static_cast<std::uint16_t>(at + 2))} << 16) |
                    ReadFarWord(psp, at));
  }
}

}  // namespace

// The decision for each DOS call of the program, made inside the hook.
extern "C" DrvAction DrvOnDos() {
  // The EXEC that starts the program passes here too.
  if ((Low16(DrvCall.Eax) >> 8) == 0x4B) return DrvPassOn;
  if (!TheRun.Started) {
    TheRun.Started = true;
    // DOSBox's EXEC gives the program a handle 0 on the console even where
    // the driver's own is closed. So the program's is closed here, before
    // its first call is made. Its free handles are taken here too, since
    // EXEC itself needs one of the driver's to open the program: copies of
    // handle 1, until DOS has none left to give.
    if (TheCase.InputClosed) DrvCallDos(0x3E00, 0, 0, 0);
    for (unsigned i = 0; TheCase.HandlesTaken && i < 255; ++i) {
      if ((DrvCallDos(0x4500, 1, 0, 0) & 0x10000u) != 0) break;
    }
    TheRun.HandlesFree = FreeHandles();
  }
  bool ended = false;
  if (TheRun.Past && TheCase.BreaksOnTheWayOut) {
    ended = BreakAtEntry();
    ++TheRun.WayOutBreaks;
  }
  if (!ended && IsTheBreaksCall()) {
    TheRun.Past = true;
    TheRun.Made = true;
    TheRun.BreakCall = static_cast<std::uint16_t>(Low16(DrvCall.Eax) >> 8);
    TheRun.BreakHandOvers = TheRun.HandOvers;
    ended = BreakAtEntry();
  }
  const std::uint16_t ax = Low16(DrvCall.Eax);
  const std::uint16_t bx = Low16(DrvCall.Ebx);
  if ((ax >> 8) == 0x4C) {
    EndProgram();
    return DrvPassOn;
  }
  if (ReadsInput()) ++TheRun.InputReads;
  if ((ax >> 8) != 0x40 || bx != 1) DeliverWaitingBreak();
  if ((ax >> 8) == 0x0B && AnswerInputStatus()) return DrvAnswerNoCarry;
  if ((ax == 0x4400 || ax == 0x4401) && bx == 1 && OnADevice()) return AnswerIoctl(TheDevice, ax);
  if (ax == 0x4400 && bx == 1 && TheCase.Query == 'Q') {
    SetLow16(DrvCall.Eax, 1);  // invalid function
    return DrvAnswerCarry;
  }
  if ((ax >> 8) == 0x40 && bx == 2 && TheRun.Made && TheCase.Fault == 'X') {
    MeetBreak();
    return DrvPassOn;
  }
  if ((ax >> 8) != 0x40 || bx != 1) return DrvPassOn;
  if (!TheRun.Written) {
    TheRun.Written = true;
    TheRun.RawAtFirst = IsRaw(TheDevice);
    LookAtInput();
  }
  const DrvAction action = ++TheRun.HandOvers == TheCase.At ? PutFault() : DrvPassOn;
  DeliverWaitingBreak();
  const bool cooked = OnADevice() && !IsRaw(TheDevice);
  return action == DrvPassOn && cooked ? WriteCooked(TheDevice) : action;
}

namespace {

// The log line, in a buffer that it never runs past. Words that do not fit
// are left out, and the line then ends in "full=1", for which room is
// kept, so that the test sees the loss instead of missing words alone.
struct LogLine {
  static constexpr std::size_t Room = 1024;
  static constexpr std::size_t EndRoom = 8;  // "full=1\r\n"
  char Text[Room] = {};
  std::size_t Length = 0;
  bool Full = false;
};

// Puts the parts one after another, or none of them where they do not all
// fit.
void PutWords(LogLine& line, const char* a, const char* b = "", const char* c = "",
              const char* d = "") {
  const std::size_t start = line.Length;
  const char* const parts[] = {a, b, c, d};
  for (const char* part : parts) {
    for (; *part != '\0'; ++part) {
      if (line.Length == LogLine::Room - LogLine::EndRoom) {
        line.Length = start;
        line.Full = true;
        return;
      }
      line.Text[line.Length++] = *part;
    }
  }
}

void PutField(LogLine& line, const char* key, std::uint32_t value) {
  char digits[11];
  *PutNumber(digits, value) = '\0';
  PutWords(line, key, "=", digits, " ");
}

// Ends the line, in the room kept for it; gives its length.
std::size_t EndLine(LogLine& line) {
  for (const char* at = line.Full ? "full=1\r\n" : "\r\n"; *at != '\0'; ++at) {
    line.Text[line.Length++] = *at;
  }
  return line.Length;
}

struct ExecBlock {
  std::uint16_t Environment;  // 0: a copy of the driver's
  std::uint16_t TailOffset, TailSegment;
  std::uint16_t Fcb1Offset, Fcb1Segment;
  std::uint16_t Fcb2Offset, Fcb2Segment;
};

const char EmptyTail[] = {0, '\r'};

// DOS's chain of arenas as the program was started, and after it.
DrvArenas Before;
DrvArenas After;

// Runs TONEGEN.COM with handles 1 and 2 on the case's files and the hook
// and the stand-ins in place; gives the exit code and how it ended (AH=4Dh)
// as AH:AL, or -1 when it could not be run.
std::int32_t RunProgram() {
  char outPath[13];
  char errPath[13];
  PathOf(outPath, TheCase.Name, ".WAV");
  PathOf(errPath, TheCase.Name, ".ERR");
  const int out = Create(outPath);
  const int err = Create(errPath);
  if (out < 0 || err < 0) return -1;
  // The input: the driver keeps a handle of its own on NAME.IN, to ask
  // where it stands after the run.
  int in = -1;
  std::uint16_t savedIn = 0;
  if (TheCase.InputRedirected || TheCase.InputFromNul) {
    char inPath[13] = "NUL";
    if (TheCase.InputRedirected) PathOf(inPath, TheCase.Name, ".IN");
    DosRegisters open{0x3D00, 0, 0, Offset(inPath)};
    if (CallDos(open)) return -1;
    in = open.Ax;
    savedIn = Duplicate(0);
    ForceDuplicate(static_cast<std::uint16_t>(in), 0);
  }
  const std::uint16_t savedOut = Duplicate(1);
  const std::uint16_t savedErr = Duplicate(2);
  ForceDuplicate(static_cast<std::uint16_t>(out), 1);
  ForceDuplicate(static_cast<std::uint16_t>(err), 2);
  Close(static_cast<std::uint16_t>(out));
  Close(static_cast<std::uint16_t>(err));

  const std::uint32_t savedBreak = ReadVector(0x23);
  const std::uint32_t savedDeviceError = ReadVector(0x24);
  const std::uint32_t savedDos = ReadVector(0x21);
  SystemBreak = FarAddress(DrvSystemBreak);
  SystemDeviceError = FarAddress(DrvSystemDeviceError);
  SetVector(0x23, SystemBreak);
  SetVector(0x24, SystemDeviceError);
  DrvDosVector = savedDos;
  SetVector(0x21, FarAddress(DrvHook));

  const std::uint16_t segment = CodeSegment();
  const ExecBlock block{0, Offset(EmptyTail), segment, 0x5C, segment, 0x6C, segment};
  TheDevice.Information = TheCase.Information != 0 ? TheCase.Information
                          : TheCase.Query == 'C'   ? 0x80D3
                                                   : 0x0080;
  TheDevice.RefusesMode = TheCase.RefusesMode;
  TheRun.GuardSet = LeaveMemory(TheMemory, TheCase.Memory);
  if (TheCase.Fault == 'K' && TheCase.At == 0) {
    TheRun.Past = true;
    TheRun.BreakWaiting = true;
  }
  ReadArenas(Before);
  DrvHookOn = 1;
  const std::int32_t exec = DrvExec("TONEGEN.COM", &block);
  DrvHookOn = 0;
  ReadArenas(After);
  TheRun.ArenasIntact = SameArenas(Before, After);
  GiveBackMemory(TheMemory);

  SetVector(0x21, savedDos);
  TheRun.BreakBack = ReadVector(0x23) == SystemBreak;
  TheRun.DeviceErrorBack = ReadVector(0x24) == SystemDeviceError;
  SetVector(0x23, savedBreak);
  SetVector(0x24, savedDeviceError);
  ForceDuplicate(savedOut, 1);
  ForceDuplicate(savedErr, 2);
  Close(savedOut);
  Close(savedErr);
  if (in >= 0) {
    DosRegisters where{0x4201, static_cast<std::uint16_t>(in), 0, 0};
    CallDos(where);
    TheRun.InputAt = (std::uint32_t{where.Dx} << 16) | where.Ax;
    ForceDuplicate(savedIn, 0);
    Close(savedIn);
    Close(static_cast<std::uint16_t>(in));
  }
  if (exec < 0) return -1;

  DosRegisters r{0x4D00, 0, 0, 0};
  CallDos(r);
  return r.Ax;
}

}  // namespace

int main() {
  if (!ParseCase(TheCase) || !ShrinkToStack()) return 1;
  const std::int32_t ended = RunProgram();

  LogLine line;
  if (ended < 0) {
    PutWords(line, "run=failed ");
  } else {
    PutField(line, "exit", static_cast<std::uint32_t>(ended) & 0xFFu);
    PutField(line, "how", static_cast<std::uint32_t>(ended) >> 8);
  }
  PutField(line, "handovers", TheRun.HandOvers);
  PutField(line, "made", TheRun.Made);
  PutField(line, "exitcall", TheRun.Exited);
  PutField(line, "break_back", TheRun.BreakBack);
  PutField(line, "device_error_back", TheRun.DeviceErrorBack);
  PutField(line, "system_break", DrvSystemBreakCalls);
  PutField(line, "system_device_error", DrvSystemDeviceErrorCalls);
  PutField(line, "answer", TheRun.Answer);
  PutField(line, "far", TheRun.ReturnedFar);
  PutField(line, "way_out_breaks", TheRun.WayOutBreaks);
  PutField(line, "memory", TheRun.Memory);
  PutField(line, "mode_sets", TheDevice.ModeSets);
  PutField(line, "mode_end", TheRun.ModeAtEnd);
  PutField(line, "raw_first", TheRun.RawAtFirst);
  PutField(line, "guard_set", TheRun.GuardSet);
  PutField(line, "guard_intact", TheRun.GuardIntact);
  PutField(line, "arenas_intact", TheRun.ArenasIntact);
  PutField(line, "arenas", After.Count);
  PutField(line, "break_waiting", TheRun.BreakWaiting);
  PutField(line, "break_call", TheRun.BreakCall);
  PutField(line, "break_handovers", TheRun.BreakHandOvers);
  PutField(line, "input_reads", TheRun.InputReads);
  PutField(line, "input_taken", TheRun.InputTaken);
  PutField(line, "input_at", TheRun.InputAt);
  PutField(line, "input_console", TheRun.InputConsole);
  PutField(line, "handles_free", TheRun.HandlesFree);
  const std::size_t length = EndLine(line);

  char logPath[13];
  PathOf(logPath, TheCase.Name, ".LOG");
  const int log = Create(logPath);
  if (log < 0) return 1;
  Write(static_cast<std::uint16_t>(log), line.Text, length);
  Close(static_cast<std::uint16_t>(log));
  return ended < 0 ? 1 : 0;
}
