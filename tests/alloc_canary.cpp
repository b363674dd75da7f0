// SPDX-License-Identifier: MIT
// A program that does what tonegen must not: it allocates and reads the
// environment after its run has started. Run under the allocation probe, it
// shows that the probe sees both, so that the probe's zero for tonegen
// means something.
#include <unistd.h>

#include <csignal>
#include <cstdlib>

int main() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);
  void* volatile block = std::malloc(64);
  std::free(block);
  const char* volatile home = std::getenv("HOME");
  static_cast<void>(home);
  const ssize_t ignored = write(STDOUT_FILENO, "x", 1);
  static_cast<void>(ignored);
  _exit(0);
}
