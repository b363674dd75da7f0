// The real binary, run as a user runs it.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <sstream>
#include <string>

#include "tests/run_command.hpp"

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

// SHA-256 by coreutils' sha256sum, of what `producer` writes.
std::string Sha256Of(const std::string& producer) {
  const CommandResult r = RunShell(producer + " | sha256sum");
  return r.Out.substr(0, 64);
}

}  // namespace

TEST(CompleteRun, WritesTheWholeFileAndNothingElse) {
  const CommandResult run = RunShell("\"$TONEGEN\" > run.wav; echo $?");
  EXPECT_EQ(run.Out, "0\n");
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(ReadFile(ScratchDir() + "/run.wav").size(), FileLength);
}

TEST(CompleteRun, DigestsOfTheData) {
  ASSERT_EQ(CompleteRun().size(), FileLength);
  EXPECT_EQ(Sha256Of("cat complete.wav"), FileSha256);
  EXPECT_EQ(Sha256Of("tail -c +45 complete.wav"),
            "3943209e31d9849eb345ffe5cf59b55f0b07d792f99ef05376e354d5b2103631");
  EXPECT_EQ(Sha256Of("tail -c +45 complete.wav | head -c 1020000"),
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
  EXPECT_EQ(Hex(file.substr(0, 44)),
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
  EXPECT_EQ(Hex(file.substr(44, 2)), "0001");
  EXPECT_EQ(Hex(file.substr(file.size() - 16)), "6b6d6f71737577787a7c7e8082848688");
}

TEST(CompleteRun, SameBytesEveryRunAndThroughAPipe) {
  ASSERT_EQ(CompleteRun().size(), FileLength);
  const CommandResult run = RunShell(
      "\"$TONEGEN\" > again.wav && cmp complete.wav again.wav && "
      "\"$TONEGEN\" | cat > piped.wav && cmp complete.wav piped.wav && echo same");
  EXPECT_EQ(run.Out, "same\n");
  EXPECT_EQ(run.Err, "");
}

TEST(CompleteRun, WritesWholeBuffersToAFile) {
  NEED_TOOLS("strace");
  const CommandResult run = RunShell(
      "strace -qq -e trace=write -e signal=none -s 0 -o trace.txt \"$TONEGEN\" > traced.wav; echo $?");
  ASSERT_EQ(run.Out, "0\n") << run.Err;
  std::istringstream trace(ReadFile(ScratchDir() + "/trace.txt"));
  const std::regex call(R"(^write\((\d+), .*, (\d+)\) += (-?\d+))");
  long full = 0, last44 = 0, other = 0;
  std::string line, lastLine;
  for (std::smatch m; std::getline(trace, line);) {
    if (!std::regex_search(line, m, call)) continue;
    lastLine = line;
    if (m[1] == "1" && m[2] == "128" && m[3] == "128") {
      ++full;
    } else if (m[1] == "1" && m[2] == "44" && m[3] == "44") {
      ++last44;
    } else {
      ++other;
    }
  }
  EXPECT_EQ(full, 130560);
  EXPECT_EQ(last44, 1);
  EXPECT_EQ(other, 0);
  EXPECT_NE(lastLine.find(", 44)"), std::string::npos) << "the 44-byte write comes last";
}

TEST(FailedRun, ClosedStandardOutput) {
  const CommandResult run = RunShell("\"$TONEGEN\" >&-; echo $?");
  EXPECT_EQ(run.Out, "9\n");
  EXPECT_EQ(run.Err, "Runtime error 009 at 0001:0054.\r\n");
}

TEST(FailedRun, FullDevice) {
  const CommandResult run = RunShell("\"$TONEGEN\" > /dev/full; echo $?");
  EXPECT_EQ(run.Out, "101\n");
  EXPECT_EQ(run.Err, "Runtime error 101 at 0000:0001.\r\n");
}
