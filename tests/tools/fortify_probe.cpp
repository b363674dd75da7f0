// SPDX-License-Identifier: MIT
// Never run, only inspected by the hardening test: built with tonegen's
// hardening settings, it shows that they turn on _FORTIFY_SOURCE. tonegen
// cannot show that itself: its one call that glibc can check, a poll of one
// descriptor, is proven in bounds while compiling, so no checked call is
// left in the binary. Here the length is known only at run time, so the
// read must become the checked __read_chk.
#include <unistd.h>

#include <cstddef>

int main(int argc, char** /*argv*/) {
  char buffer[16];
  const auto length = static_cast<std::size_t>(argc) * 8;
  return read(STDIN_FILENO, buffer, length) < 0 ? 1 : 0;
}
