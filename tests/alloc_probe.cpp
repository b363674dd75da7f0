// SPDX-License-Identifier: MIT
// Loaded into tonegen with LD_PRELOAD, this counts what the program asks of
// the heap and of the environment once its run has started: every call of
// the C allocation functions (operator new comes through malloc too) and
// every getenv. The run starts at the program's first sigaction or its
// first write to standard output, whichever comes first. The C library's
// own allocator does the work, reached by its internal names, so nothing
// here needs the dynamic loader's help and nothing recurses.
//
// Only this library reads its environment variable:
//   ALLOC_PROBE_LOG  a file that gets one line of "key=value" words when
//                    the process ends.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
extern char** environ;
}

namespace {

bool Running = false;
unsigned long Allocations = 0;  // since the run started
unsigned long EnvironmentReads = 0;
unsigned long SetUps = 0;  // sigaction calls
unsigned long Writes = 0;  // writes to standard output
const char* LogPath = nullptr;
bool LogWritten = false;

using SigactionFunction = int (*)(int, const struct sigaction*, struct sigaction*);
SigactionFunction RealSigaction = nullptr;

void Allocated() {
  if (Running) ++Allocations;
}

const char* Lookup(const char* name) {
  const std::size_t length = std::strlen(name);
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=')
      return *entry + length + 1;
  return nullptr;
}

void PutPair(char* line, std::size_t& length, const char* key, unsigned long value) {
  while (*key != '\0') line[length++] = *key++;
  line[length++] = '=';
  char digits[24];
  int n = 0;
  do digits[n++] = static_cast<char>('0' + value % 10);
  while ((value /= 10) != 0);
  while (n > 0) line[length++] = digits[--n];
  line[length++] = ' ';
}

void WriteLog() {
  if (LogWritten || LogPath == nullptr) return;
  LogWritten = true;
  char line[256];
  std::size_t length = 0;
  PutPair(line, length, "started", Running ? 1 : 0);
  PutPair(line, length, "allocations", Allocations);
  PutPair(line, length, "getenv", EnvironmentReads);
  PutPair(line, length, "sigaction", SetUps);
  PutPair(line, length, "writes", Writes);
  line[length++] = '\n';
  const int fd = open(LogPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  syscall(SYS_write, fd, line, length);
  close(fd);
}

__attribute__((constructor)) void Start() {
  LogPath = Lookup("ALLOC_PROBE_LOG");
  RealSigaction = reinterpret_cast<SigactionFunction>(dlsym(RTLD_NEXT, "sigaction"));
}

__attribute__((destructor)) void Stop() { WriteLog(); }

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
  Allocated();
  return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
  Allocated();
  return __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size) {
  Allocated();
  return __libc_realloc(block, size);
}

void* reallocarray(void* block, std::size_t count, std::size_t size) {
  Allocated();
  if (size != 0 && count > static_cast<std::size_t>(-1) / size) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_realloc(block, count * size);
}

void free(void* block) { __libc_free(block); }

void* memalign(std::size_t alignment, std::size_t size) {
  Allocated();
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
  Allocated();
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** block, std::size_t alignment, std::size_t size) {
  Allocated();
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* got = __libc_memalign(alignment, size);
  if (got == nullptr) return ENOMEM;
  *block = got;
  return 0;
}

void* valloc(std::size_t size) {
  Allocated();
  return __libc_valloc(size);
}

void* pvalloc(std::size_t size) {
  Allocated();
  return __libc_pvalloc(size);
}

char* getenv(const char* name) {
  if (Running) ++EnvironmentReads;
  return const_cast<char*>(Lookup(name));
}

char* secure_getenv(const char* name) { return getenv(name); }

int sigaction(int signal, const struct sigaction* action, struct sigaction* old) {
  Running = true;
  ++SetUps;
  if (RealSigaction == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return RealSigaction(signal, action, old);
}

ssize_t write(int fd, const void* bytes, std::size_t count) {
  if (fd == STDOUT_FILENO) {
    Running = true;
    ++Writes;
  }
  return static_cast<ssize_t>(syscall(SYS_write, fd, bytes, count));
}

void _exit(int status) {
  WriteLog();
  syscall(SYS_exit_group, status);
  __builtin_unreachable();
}

void _Exit(int status) { _exit(status); }

}  // extern "C"
