// SPDX-License-Identifier: MIT
// Runs a .COM program for MS-DOS in an emulated 386 in real mode, on the
// Unicorn engine. bench/dos-instructions counts TONEGEN.COM's instructions
// with it, and the DOS tests (tests/dos/processor_test.cpp) run its start
// on older processors. The program is loaded at offset 100h of one
// segment, after a program segment prefix. The prefix gives it the
// conventional memory up to A000h. Its INT 21h calls are served by the
// machine of dos_machine.cpp, not by a DOS:
// - writes (40h) to handles 1 and 2;
// - the IOCTL query (4400h). Handle 0 is the console. Handle 1 is a file,
//   or with --device a character device in cooked mode, whose mode 4401h
//   sets;
// - the input status (0Bh), with no key waiting;
// - interrupt vectors (25h, 35h) and the end (4Ch).
// So a count is the program's own work, from its first instruction to its
// INT 21h that ends it. The INT instructions are included, and none of a
// DOS's work inside the calls.
//
//   tonegen_dos_emulator [--device] PROGRAM.COM OUTPUT [PROFILE]
//
// Counts the instructions, a rep-prefixed string instruction once per
// iteration, as a processor executes it. Writes what the program wrote to
// handle 1 to OUTPUT. Handle 2 goes to standard error. Prints the
// instruction count, the exit code, the bytes written and the DOS calls,
// by function. With PROFILE it writes "offset count" lines, one per
// instruction address executed, for bench/dos-instructions to sum per
// function.
//
//   tonegen_dos_emulator --check
//
// Runs small programs of known counts instead: plain instructions, and rep
// string instructions of 8, 16 and 32 bits, with a zero count and not.
//
//   tonegen_dos_emulator --processor CLASS CHECKED PROGRAM.COM OUTPUT [FLAGS]
//
// Runs the program, uncounted, on a processor whose FLAGS behave as a
// class's. It is for the program's own check of the processor, which ends
// at offset CHECKED (hexadecimal). CLASS is one of
//   8086  an 8086, 8088 or 80186: PUSHF gives the top four bits as 1
//   286   a 286 in real mode: PUSHF gives them as 0
//   386   a 386 or later in real mode, as the engine is
//   v86   a 386 in virtual-8086 mode: POPF leaves IOPL as it was
// The program starts with FLAGS (hexadecimal, 0202h when not given). On
// the 8086 and the 286 an instruction that the class does not have, or
// one at CHECKED or past it, stops the run. Prints the exit code, the
// bytes written to handle 1 and how the run stopped. Where the run reaches
// CHECKED, it prints FLAGS there first. Handle 2 goes to standard error.
// The classes are in processor_class.cpp. A bad argument gets the usage
// line and exit code 2.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "harness/dos_machine.hpp"
#include "harness/processor_class.hpp"

namespace {

// Small programs whose counts follow from the instructions as written.
int Check() {
  struct Case {
    const char* What;
    std::vector<unsigned char> Code;
    std::uint64_t Count;
  };
  // mov ax,4C00h; int 21h: the end of every case, 2 instructions.
  const std::vector<unsigned char> end{0xB8, 0x00, 0x4C, 0xCD, 0x21};
  const Case cases[] = {
      {"the end alone", {}, 2},
      // mov cx,10; mov si,200h; mov di,300h; rep movsb
      {"rep movsb of 10", {0xB9, 10, 0, 0xBE, 0, 2, 0xBF, 0, 3, 0xF3, 0xA4}, 3 + 10 + 2},
      // mov ecx,7; rep stosd (66h prefixes)
      {"rep stosd of 7", {0x66, 0xB9, 7, 0, 0, 0, 0xBF, 0, 3, 0xF3, 0x66, 0xAB}, 2 + 7 + 2},
      // mov cx,300; rep stosw
      {"rep stosw of 300", {0xB9, 0x2C, 0x01, 0xBF, 0, 3, 0xF3, 0xAB}, 2 + 300 + 2},
      // xor cx,cx; rep movsb: no iteration, but the instruction is executed
      {"rep movsb of 0", {0x31, 0xC9, 0xF3, 0xA4}, 1 + 1 + 2},
      // mov cx,5; l: loop l: a loop of 5, the last iteration falling through
      {"loop of 5", {0xB9, 5, 0, 0xE2, 0xFE}, 1 + 5 + 2},
  };
  int failures = 0;
  for (const Case& c : cases) {
    std::vector<char> image(c.Code.begin(), c.Code.end());
    image.insert(image.end(), end.begin(), end.end());
    std::ofstream none;
    Machine m;
    m.Output = &none;
    if (!Run(m, image) || !m.Fault.empty() || m.ExitCode != 0 || Total(m) != c.Count) {
      std::cout << "wrong: " << c.What << ": " << Total(m) << " instructions, expected " << c.Count
                << (m.Fault.empty() ? "" : ", " + m.Fault) << "\n";
      ++failures;
    }
  }
  if (failures == 0) std::cout << "instruction counting checked\n";
  return failures == 0 ? 0 : 1;
}

// The image of a .COM program, or nothing when there is none at `path`.
std::vector<char> ReadImage(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<char> image{std::istreambuf_iterator<char>(file), {}};
  if (!file || image.empty() || image.size() > 0xFF00) {
    std::cerr << "cannot read a .COM program from " << path << "\n";
    return {};
  }
  return image;
}

constexpr const char* Usage =
    "usage: tonegen_dos_emulator [--device] PROGRAM.COM OUTPUT [PROFILE] | --check |\n"
    "       tonegen_dos_emulator --processor CLASS CHECKED PROGRAM.COM OUTPUT [FLAGS]\n";

// `text` as a hexadecimal number of at most 16 bits; nothing when it is
// not one, so that a bad argument gets the usage line.
std::optional<std::uint16_t> Hex16(std::string_view text) {
  std::uint16_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stopped, error] = std::from_chars(text.data(), end, value, 16);
  if (text.empty() || error != std::errc{} || stopped != end) return std::nullopt;
  return value;
}

// The program on an older processor's FLAGS (--processor).
int RunAs(const char* name, const char* checked, const char* program, const char* to,
          const char* flags) {
  Machine m;
  const std::optional<std::uint16_t> checkedAt = Hex16(checked);
  const std::optional<std::uint16_t> startFlags = Hex16(flags == nullptr ? "0202" : flags);
  if (!ProcessorNamed(name, m.Class) || !checkedAt || !startFlags) {
    std::cerr << Usage;
    return 2;
  }
  m.Checked = SegmentBase + *checkedAt;
  m.StartFlags = *startFlags;
  const std::vector<char> image = ReadImage(program);
  if (image.empty()) return 2;
  std::ofstream output(to, std::ios::binary);
  m.Output = &output;
  if (!Run(m, image)) {
    std::cerr << "the emulator did not start\n";
    return 2;
  }
  if (!m.FlagsAtCheck.empty()) std::cout << "flags at the check " << m.FlagsAtCheck << "\n";
  std::cout << "exit " << m.ExitCode << "\nwritten " << m.Written << "\nstopped "
            << (m.Fault.empty() ? "by its end" : m.Fault) << "\n";
  return 0;
}

// "calls 4: 40h 2, 4400h 1, 4Ch 1": the DOS calls made, by function.
std::string CallsOf(const Machine& m) {
  std::uint64_t total = 0;
  std::string each;
  for (const auto& [function, count] : m.Calls) {
    total += count;
    char name[8];
    std::snprintf(name, sizeof name, function > 0xFF ? "%04Xh" : "%02Xh", function);
    each += std::string(each.empty() ? "" : ", ") + name + " " + std::to_string(count);
  }
  return std::to_string(total) + ": " + each;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--check") == 0) return Check();
  if ((argc == 6 || argc == 7) && std::strcmp(argv[1], "--processor") == 0)
    return RunAs(argv[2], argv[3], argv[4], argv[5], argc == 7 ? argv[6] : nullptr);
  Machine m;
  if (argc > 1 && std::strcmp(argv[1], "--device") == 0) {
    m.Device = true;
    --argc;
    ++argv;
  }
  if (argc < 3 || argc > 4) {
    std::cerr << Usage;
    return 2;
  }
  const std::vector<char> image = ReadImage(argv[1]);
  if (image.empty()) return 2;
  std::ofstream output(argv[2], std::ios::binary);
  m.Output = &output;
  if (!Run(m, image)) {
    std::cerr << "the emulator did not start\n";
    return 2;
  }
  output.close();
  if (!m.Fault.empty() || m.ExitCode < 0) {
    std::cerr << "the program stopped: " << (m.Fault.empty() ? "no exit" : m.Fault) << "\n";
    return 1;
  }
  if (argc == 4) {
    std::ofstream profile(argv[3]);
    for (std::size_t offset = 0; offset < m.Counts.size(); ++offset)
      if (m.Counts[offset] != 0) profile << offset << ' ' << m.Counts[offset] << '\n';
    if (m.Outside != 0) profile << "outside " << m.Outside << '\n';
  }
  std::cout << "instructions " << Total(m) << "\nexit " << m.ExitCode << "\nwritten " << m.Written
            << "\ncalls " << CallsOf(m) << "\n";
  return 0;
}
