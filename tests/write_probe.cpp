// SPDX-License-Identifier: MIT
// Loaded into tonegen with LD_PRELOAD by the end-to-end suite, this stands
// between the program and the system's write(2). It reaches what strace
// cannot: a fault at any call of a complete run (strace counts only to
// 65,535; a run to a file makes 130,561 calls), several faults in one run,
// and a partial write that really writes the bytes it reports. On the way
// out it records what it saw, including the signal dispositions at start,
// during the run, at the report and at the end.
//
// Only this library reads its three environment variables:
//   WRITE_PROBE_FAULTS  "N:ACTION[,N:ACTION...]" for the Nth write call on
//                       descriptor 1, where ACTION is
//                         error=E   fail with errno E, nothing written;
//                         short=R   write only the first R bytes;
//                         signal=S  write, then raise signal S;
//                         again=S   from this call on, raise signal S
//                                   after the first write that the system
//                                   refuses with EAGAIN (the output is
//                                   full and non-blocking).
//   WRITE_PROBE_LOG     a file that gets one line of "key=value" words when
//                       the process ends.
//   WRITE_PROBE_LATE    "S[,S...]": signals raised after the run has decided
//                       how it ends, as the report is written and again as
//                       the process exits.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

enum class Action { Error, Short, Signal, Again };

struct Fault {
  unsigned long Call;
  Action What;
  int Value;
};

constexpr int MaxFaults = 8;
Fault Faults[MaxFaults];
int FaultCount = 0;
const char* LogPath = nullptr;
constexpr int MaxLate = 4;
int Late[MaxLate];
int LateCount = 0;

unsigned long Writes = 0;     // calls on descriptor 1
unsigned long Again = 0;      // of those, refused with EAGAIN
unsigned long Taken = 0;      // bytes the system took on descriptor 1
unsigned long OneByte = 0;    // calls of 1 byte
unsigned long Full = 0;       // calls of 128 bytes
unsigned long Final = 0;      // calls of 44 bytes, what is left over at the end
unsigned long OtherSize = 0;  // calls of any other size
unsigned long LastSize = 0;   // bytes asked of the latest call
int AgainSignal = 0;          // raised after the next write refused with EAGAIN
bool LogWritten = false;

// The signals whose handling the program takes over for the run, each seen
// at four moments.
constexpr int Watched[] = {SIGINT, SIGPIPE, SIGXFSZ};
constexpr const char* WatchedName[] = {"SIGINT", "SIGPIPE", "SIGXFSZ"};
enum Moment { AtStart, InRun, AtReport, AtEnd, MomentCount };
constexpr const char* MomentName[] = {"start", "run", "report", "end"};
char Seen[MomentCount][3][32];
bool Snapped[MomentCount] = {};

long ParseNumber(const char*& at) {
  long value = 0;
  while (*at >= '0' && *at <= '9') value = value * 10 + (*at++ - '0');
  return value;
}

bool Skip(const char*& at, const char* word) {
  const std::size_t length = std::strlen(word);
  if (std::strncmp(at, word, length) != 0) return false;
  at += length;
  return true;
}

void ParseLate(const char* at) {
  while (*at != '\0' && LateCount < MaxLate) {
    Late[LateCount++] = static_cast<int>(ParseNumber(at));
    if (*at == ',') ++at;
  }
  if (*at != '\0') std::abort();
}

void RaiseLate() {
  for (int i = 0; i < LateCount; ++i) raise(Late[i]);
}

void ParseFaults(const char* at) {
  while (*at != '\0' && FaultCount < MaxFaults) {
    Fault fault{};
    fault.Call = static_cast<unsigned long>(ParseNumber(at));
    if (!Skip(at, ":")) std::abort();
    if (Skip(at, "error=")) {
      fault.What = Action::Error;
    } else if (Skip(at, "short=")) {
      fault.What = Action::Short;
    } else if (Skip(at, "signal=")) {
      fault.What = Action::Signal;
    } else if (Skip(at, "again=")) {
      fault.What = Action::Again;
    } else {
      std::abort();  // a mistyped case must not pass as a run without faults
    }
    fault.Value = static_cast<int>(ParseNumber(at));
    Faults[FaultCount++] = fault;
    if (*at == ',') ++at;
  }
  if (*at != '\0') std::abort();
}

// "dfl", "ign" or "handler", with the flags that change how a handler
// behaves (the C library's own SA_RESTORER is left out).
void Describe(char (&text)[32], int signal) {
  struct sigaction now {};
  sigaction(signal, nullptr, &now);
  const char* kind = now.sa_handler == SIG_DFL   ? "dfl"
                     : now.sa_handler == SIG_IGN ? "ign"
                                                 : "handler";
  const auto flags = static_cast<unsigned>(now.sa_flags);
  std::strcpy(text, kind);
  if ((flags & SA_RESTART) != 0) std::strcat(text, "+restart");
  if ((flags & SA_SIGINFO) != 0) std::strcat(text, "+siginfo");
  if ((flags & SA_RESETHAND) != 0) std::strcat(text, "+resethand");
}

void Snapshot(Moment moment) {
  if (Snapped[moment]) return;
  Snapped[moment] = true;
  for (int i = 0; i < 3; ++i) Describe(Seen[moment][i], Watched[i]);
}

struct Line {
  char Text[1024];
  std::size_t Length = 0;
  void Put(const char* text) {
    while (*text != '\0' && Length + 1 < sizeof Text) Text[Length++] = *text++;
  }
  void Put(unsigned long value) {
    char digits[24];
    int n = 0;
    do digits[n++] = static_cast<char>('0' + value % 10);
    while ((value /= 10) != 0);
    while (n > 0 && Length + 1 < sizeof Text) Text[Length++] = digits[--n];
  }
  void Pair(const char* key, unsigned long value) {
    Put(key);
    Put("=");
    Put(value);
    Put(" ");
  }
};

void WriteLog() {
  if (LogWritten || LogPath == nullptr) return;
  LogWritten = true;
  Snapshot(AtEnd);
  Line line;
  line.Pair("writes", Writes);
  line.Pair("taken", Taken);
  line.Pair("again", Again);
  line.Pair("size1", OneByte);
  line.Pair("size44", Final);
  line.Pair("size128", Full);
  line.Pair("sizeother", OtherSize);
  line.Pair("last", LastSize);
  for (int m = 0; m < MomentCount; ++m) {
    if (!Snapped[m]) continue;
    for (int i = 0; i < 3; ++i) {
      line.Put(WatchedName[i]);
      line.Put(".");
      line.Put(MomentName[m]);
      line.Put("=");
      line.Put(Seen[m][i]);
      line.Put(" ");
    }
  }
  line.Put("\n");
  const int fd = open(LogPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  syscall(SYS_write, fd, line.Text, line.Length);
  close(fd);
}

const Fault* FaultFor(unsigned long call) {
  for (int i = 0; i < FaultCount; ++i)
    if (Faults[i].Call == call) return &Faults[i];
  return nullptr;
}

__attribute__((constructor)) void Start() {
  Snapshot(AtStart);
  if (const char* faults = std::getenv("WRITE_PROBE_FAULTS")) ParseFaults(faults);
  LogPath = std::getenv("WRITE_PROBE_LOG");
  if (const char* late = std::getenv("WRITE_PROBE_LATE")) ParseLate(late);
}

__attribute__((destructor)) void Stop() { WriteLog(); }

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, std::size_t count) {
  if (fd != STDOUT_FILENO) {
    if (fd == STDERR_FILENO) {
      Snapshot(AtReport);
      RaiseLate();
    }
    return static_cast<ssize_t>(syscall(SYS_write, fd, bytes, count));
  }
  Snapshot(InRun);
  const unsigned long call = ++Writes;
  LastSize = count;
  if (count == 1) {
    ++OneByte;
  } else if (count == 128) {
    ++Full;
  } else if (count == 44) {
    ++Final;
  } else {
    ++OtherSize;
  }
  const Fault* fault = FaultFor(call);
  if (fault != nullptr && fault->What == Action::Again) AgainSignal = fault->Value;
  if (fault != nullptr && fault->What == Action::Error) {
    errno = fault->Value;
    return -1;
  }
  std::size_t handed = count;
  if (fault != nullptr && fault->What == Action::Short &&
      static_cast<std::size_t>(fault->Value) < count)
    handed = static_cast<std::size_t>(fault->Value);
  const auto result = static_cast<ssize_t>(syscall(SYS_write, fd, bytes, handed));
  const int error = errno;
  if (result >= 0) Taken += static_cast<unsigned long>(result);
  if (result < 0 && error == EAGAIN) {
    ++Again;
    if (AgainSignal != 0) raise(std::exchange(AgainSignal, 0));
  }
  if (fault != nullptr && fault->What == Action::Signal) raise(fault->Value);
  errno = error;
  return result;
}

extern "C" void _exit(int status) {
  WriteLog();
  RaiseLate();
  syscall(SYS_exit_group, status);
  __builtin_unreachable();
}

extern "C" void _Exit(int status) { _exit(status); }
