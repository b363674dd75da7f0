// SPDX-License-Identifier: MIT
#include "tests/complete_run.hpp"

#include <algorithm>
#include <string_view>

#include "tests/run_facts.hpp"
#include "tests/scratch.hpp"
#include "tests/shell.hpp"

const std::string& CompleteRun() {
  // The program runs once, at the first call; later calls get the same bytes, so comparing many
  // outputs costs one run.
  static const std::string bytes = [] {
    RunShell("\"$TONEGEN\" > complete.wav");
    return ReadFile(ScratchDir() + "/complete.wav");
  }();
  return bytes;
}

::testing::AssertionResult IsPrefixOfCompleteRun(const std::string& out, std::size_t length,
                                                 std::size_t lost) {
  const std::string& complete = CompleteRun();
  if (complete.size() != FileLength)
    return ::testing::AssertionFailure() << "the complete run to compare with is "
                                         << complete.size() << " bytes, not " << FileLength;
  // A prefix of a wrong run proves nothing, so the run itself is held to
  // the digest once.
  static const bool completeIsRight = Sha256Of(complete) == FileSha256;
  if (!completeIsRight)
    return ::testing::AssertionFailure() << "the complete run to compare with has another digest";
  if (length > complete.size())
    return ::testing::AssertionFailure() << length << " bytes is longer than a complete run";
  // `lost` counts bytes from 1, and 0 means that none is missing.
  if (lost > length) return ::testing::AssertionFailure() << "byte " << lost << " is not written";
  const std::size_t expected = lost == 0 ? length : length - 1;
  // This must come before the comparison: std::mismatch stops only at the end of the output part,
  // so the wanted part must be as long.
  if (out.size() != expected)
    return ::testing::AssertionFailure()
           << out.size() << " bytes written, " << expected << " expected";
  // The output, byte by byte, against the run's bytes with `lost` left out.
  const std::string_view run(complete);
  const std::size_t before = lost == 0 ? length : lost - 1;
  // Gives the position in the output, from 1, of the first byte that differs, or 0 if none does;
  // `from` is the number of output bytes before the part.
  const auto differs = [&](std::string_view part, std::string_view want,
                           std::size_t from) -> std::size_t {
    const auto at = std::mismatch(part.begin(), part.end(), want.begin()).first;
    return at == part.end() ? 0 : from + static_cast<std::size_t>(at - part.begin()) + 1;
  };
  std::size_t wrong = differs(std::string_view(out).substr(0, before), run.substr(0, before), 0);
  // With length 10 and lost 4, the output has 9 bytes and `before` is 3: its first 3 are held
  // against the run's first 3, and its last 6 against the run's bytes at offsets 4 to 9, which
  // skips offset 3. If the last byte is the lost one, both parts are empty and match.
  if (wrong == 0 && lost != 0)
    wrong = differs(std::string_view(out).substr(before), run.substr(lost, length - lost), before);
  if (wrong != 0)
    return ::testing::AssertionFailure()
           << "byte " << wrong << " of the " << out.size() << " written differs from the run";
  return ::testing::AssertionSuccess();
}
