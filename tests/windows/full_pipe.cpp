// SPDX-License-Identifier: MIT
// A Windows helper for the Wine tests: runs the program named by its second
// argument with standard output on a pipe that nobody reads, and waits until
// the pipe is full, so that the program is stuck in a write. Then, as the
// first argument says:
//   wait:  creates the file "blocked" and waits for the program to end;
//   close: closes the pipe, so that the reader has gone;
//   ignore: starts the program with Ctrl-C disabled, as a parent's
//           SetConsoleCtrlHandler(NULL, TRUE) passes on to its children,
//           creates "blocked", waits for the file "go", and then reads
//           the pipe to its end;
//   break:  prints the program's error mode, as the program sees it, and
//           sends it a Ctrl-Break. Both are asked on a thread of the
//           program's own started at a kernelbase routine, GetErrorMode
//           and CtrlRoutine: CtrlRoutine is where Windows itself starts
//           the thread that delivers a console control event, and Wine's
//           GenerateConsoleCtrlEvent fails here, with a console or without.
// When the program has ended it prints the program's exit status and the
// number of bytes the pipe held, and writes those bytes to "held.wav". A
// program still running 20 seconds later is ended and reported as "stuck".
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr DWORD PipeSize = 4096;

DWORD Held(HANDLE pipe) {
  DWORD held = 0;
  return PeekNamedPipe(pipe, nullptr, 0, nullptr, &held, nullptr) != FALSE ? held : 0;
}

// Runs the kernelbase routine `name` in `process` on a thread of its own,
// with `argument`, and gives the routine's result, or ~0 if it could not
// be run or did not return within 10 seconds. kernelbase is where it is in
// every process.
DWORD RunInProcess(HANDLE process, const char* name, DWORD argument) {
  const FARPROC routine = GetProcAddress(GetModuleHandleA("kernelbase.dll"), name);
  if (routine == nullptr) return ~DWORD{0};
  const auto start =
      reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void (*)()>(routine));
  HANDLE thread =
      CreateRemoteThread(process, nullptr, 0, start,
                         reinterpret_cast<void*>(static_cast<ULONG_PTR>(argument)), 0, nullptr);
  if (thread == nullptr) return ~DWORD{0};
  DWORD result = ~DWORD{0};
  if (WaitForSingleObject(thread, 10000) != WAIT_OBJECT_0 ||
      GetExitCodeThread(thread, &result) == FALSE)
    result = ~DWORD{0};
  CloseHandle(thread);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const bool close = std::strcmp(argv[1], "close") == 0;
  const bool ignore = std::strcmp(argv[1], "ignore") == 0;
  const bool ctrlBreak = std::strcmp(argv[1], "break") == 0;
  if (ignore) SetConsoleCtrlHandler(nullptr, TRUE);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE reader = nullptr;
  HANDLE writer = nullptr;
  if (CreatePipe(&reader, &writer, &inherit, PipeSize) == FALSE) return 3;
  SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writer;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child{};
  if (CreateProcessA(argv[2], nullptr, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                     &child) == FALSE) {
    return 4;
  }
  CloseHandle(writer);

  // Wine counts the bytes of a write that waits for room among those the
  // pipe holds, so once it holds one of the program's 128-byte buffers more
  // than its size, the program is inside the write that does not fit.
  bool full = false;
  for (int i = 0; i < 2000 && !full; ++i) {
    full = Held(reader) >= PipeSize + 128;
    if (!full && WaitForSingleObject(child.hProcess, 10) != WAIT_TIMEOUT) break;
  }
  if (!full) {
    TerminateProcess(child.hProcess, 1);
    std::printf("never full: held %lu\n", Held(reader));
    return 0;
  }
  if (close) {
    CloseHandle(reader);
    reader = nullptr;
  } else if (ctrlBreak) {
    std::printf("error mode %lu\n", RunInProcess(child.hProcess, "GetErrorMode", 0));
    RunInProcess(child.hProcess, "CtrlRoutine", CTRL_BREAK_EVENT);
  } else {
    CloseHandle(CreateFileA("blocked", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
  }

  std::vector<char> drained;
  if (ignore) {
    while (GetFileAttributesA("go") == INVALID_FILE_ATTRIBUTES) Sleep(10);
    char chunk[65536];
    DWORD got = 0;
    while (ReadFile(reader, chunk, sizeof chunk, &got, nullptr) != FALSE && got > 0) {
      drained.insert(drained.end(), chunk, chunk + got);
    }
  }

  if (WaitForSingleObject(child.hProcess, 20000) == WAIT_TIMEOUT) {
    TerminateProcess(child.hProcess, 1);
    std::puts("stuck");
    return 0;
  }
  DWORD status = 0;
  GetExitCodeProcess(child.hProcess, &status);
  std::vector<char> bytes(reader != nullptr && !ignore ? Held(reader) : 0);
  DWORD got = 0;
  if (!bytes.empty())
    ReadFile(reader, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  if (ignore) {
    bytes = drained;
    got = static_cast<DWORD>(bytes.size());
  }
  std::FILE* held = std::fopen("held.wav", "wb");
  if (held == nullptr) return 5;
  const bool written = std::fwrite(bytes.data(), 1, got, held) == got;
  if (std::fclose(held) != 0 || !written) return 5;
  std::printf("exit %lu held %lu\n", status, got);
  return 0;
}
