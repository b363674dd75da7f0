// SPDX-License-Identifier: MIT
// The real binary, run as a user runs it: the bytes of a complete run, and
// how it hands them over on each kind of output.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "tests/complete_run.hpp"
#include "tests/outputs.hpp"
#include "tests/probes.hpp"
#include "tests/run_facts.hpp"
#include "tests/scratch.hpp"
#include "tests/shell.hpp"

namespace {

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    hex += digits[c >> 4];
    hex += digits[c & 0xF];
  }
  return hex;
}

}  // namespace

TEST(CompleteRun, DigestsOfTheData) {
  const std::string& file = CompleteRun();
  EXPECT_EQ(Sha256Of(file), FileSha256);
  ASSERT_EQ(file.size(), FileLength);
  EXPECT_EQ(Sha256Of(std::string_view(file).substr(HeaderLength)),
            "3943209e31d9849eb345ffe5cf59b55f0b07d792f99ef05376e354d5b2103631");
  EXPECT_EQ(Sha256Of(std::string_view(file).substr(HeaderLength, 1000 * BlockLength)),
            "02fd79c8b2960701bfb0c0289d0bba530c6f788e48d51f2b7f56a897ffe20c79");

  // gzip ends its stream with the CRC-32 of what it was given, in the four
  // bytes before the length, least significant first.
  const CommandResult gzip = RunShell("tail -c +45 complete.wav | gzip -1 | tail -c 8");
  ASSERT_EQ(gzip.Out.size(), 8u) << gzip.Err;
  std::uint32_t crc = 0;
  for (std::size_t i = 4; i-- > 0;) crc = crc << 8 | static_cast<unsigned char>(gzip.Out[i]);
  EXPECT_EQ(crc, 0x3DC6AB03u);
}

TEST(CompleteRun, HeaderAndEnds) {
  const std::string& file = CompleteRun();
  ASSERT_EQ(file.size(), FileLength);
  // "RIFF", 16,711,716, "WAVE", "fmt ", 16, PCM, 1 channel, 44,100 Hz,
  // 44,100 bytes/s, alignment 1, 8 bits, "data", 16,711,680.
  EXPECT_EQ(Hex(file.substr(0, HeaderLength)),
            "52494646"
            "2400ff00"
            "57415645"
            "666d7420"
            "10000000"
            "0100"
            "0100"
            "44ac0000"
            "44ac0000"
            "0100"
            "0800"
            "64617461"
            "0000ff00");
  EXPECT_EQ(Hex(file.substr(HeaderLength, 2)), "0001");
  EXPECT_EQ(Hex(file.substr(file.size() - 16)), "6b6d6f71737577787a7c7e8082848688");
}

namespace {

// The write calls of a complete run, as the write probe counts them.
struct PatternCase {
  std::string Name;
  Into Output;
  unsigned long OneByte;  // calls of 1 byte
  unsigned long Full;     // of 128, a whole buffer
  unsigned long Final;    // of 44, the bytes left over at the end
  unsigned long Last;     // the bytes of the last call
};

void PrintTo(const PatternCase& c, std::ostream* out) { *out << c.Name; }

class WritePattern : public ::testing::TestWithParam<PatternCase> {};

// Every call is taken whole, and there are no others: whole 128-byte
// buffers and the 44 bytes left over at the end on anything but a
// character device, where every byte is a call of its own.
TEST_P(WritePattern, OfACompleteRun) {
  const PatternCase& c = GetParam();
  const CommandResult run =
      RunInto(c.Output, "export WRITE_PROBE_LOG=probe.log; " + WithWriteProbe() + "\"$TONEGEN\"");
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Err, "");
  auto log = ReadProbeLog(ScratchDir() + "/probe.log");
  EXPECT_EQ(log["writes"], std::to_string(c.OneByte + c.Full + c.Final));
  EXPECT_EQ(log["size1"], std::to_string(c.OneByte));
  EXPECT_EQ(log["size128"], std::to_string(c.Full));
  EXPECT_EQ(log["size44"], std::to_string(c.Final));
  EXPECT_EQ(log["sizeother"], "0");
  EXPECT_EQ(log["last"], std::to_string(c.Last));
  EXPECT_EQ(log["taken"], std::to_string(FileLength));
}

using enum Into;
const PatternCase PatternCases[] = {
    {"ToAFile", File, 0, HandOverCount - 1, 1, FinalHandOverLength},
    {"ThroughAPipe", Pipe, 0, HandOverCount - 1, 1, FinalHandOverLength},
    {"ThroughASocket", Socket, 0, HandOverCount - 1, 1, FinalHandOverLength},
    {"ToACharacterDevice", NullDevice, FileLength, 0, 0, 1},
};
INSTANTIATE_TEST_SUITE_P(CompleteRun, WritePattern, ::testing::ValuesIn(PatternCases),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
