// SPDX-License-Identifier: MIT
// The suites' rule for a missing tool: which tools a script calls, and a
// test that lacks one skips, naming it, or fails where the tools are
// required.
#include "tests/need_tools.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct ScriptCase {
  std::string Name;
  std::string Script;
  std::vector<std::string> Tools;
};

void PrintTo(const ScriptCase& c, std::ostream* out) { *out << c.Name; }

class ScriptTools : public ::testing::TestWithParam<ScriptCase> {};

// A tool's name counts where it stands as a word of its own, between
// blanks or the shell's operators, not inside another word.
TEST_P(ScriptTools, Listed) { EXPECT_EQ(ToolsIn(GetParam().Script), GetParam().Tools); }

INSTANTIATE_TEST_SUITE_P(
    Calls, ScriptTools,
    ::testing::Values(ScriptCase{"FollowedByABlank", "strace -o x \"$TONEGEN\"", {"strace"}},
                      ScriptCase{"FollowedByASemicolon", "strace; true", {"strace"}},
                      ScriptCase{"AtTheEnd", "true | strace", {"strace"}},
                      ScriptCase{"FollowedByANewLine", "x=1\nstrace\n", {"strace"}},
                      ScriptCase{"InParentheses", "(prlimit)", {"prlimit"}},
                      ScriptCase{"AfterAnAnd", "true&&valgrind&", {"valgrind"}},
                      ScriptCase{"AfterATab", "setsid\tps", {"setsid", "ps"}},
                      ScriptCase{
                          "InsideOtherWords", "straced x; mystrace; strace-x; $ps; PS=1", {}},
                      ScriptCase{"None", "echo done > flocked", {}}),
    [](const auto& info) { return info.param.Name; });

TEST(MissingTools, NamesOnlyTheMissingOnes) {
  EXPECT_EQ(MissingTools({"sh"}), "");
  EXPECT_EQ(MissingTools({"sh", "tonegen-no-such-tool"}),
            "needs tonegen-no-such-tool (tests/run-all installs it)");
}

struct RequiredCase {
  std::string Name;
  std::optional<std::string> Required;  // TONEGEN_REQUIRE_TOOLS, when it is set
  bool Fails;
};

void PrintTo(const RequiredCase& c, std::ostream* out) { *out << c.Name; }

class SkipOrFail : public ::testing::TestWithParam<RequiredCase> {
 protected:
  void SetUp() override {
    const char* now = std::getenv("TONEGEN_REQUIRE_TOOLS");
    if (now != nullptr) Saved = now;
  }
  void TearDown() override {
    if (Saved) {
      setenv("TONEGEN_REQUIRE_TOOLS", Saved->c_str(), 1);
    } else {
      unsetenv("TONEGEN_REQUIRE_TOOLS");
    }
  }
  std::optional<std::string> Saved;
};

void NeedsAMissingTool() { NEED_TOOLS("sh", "tonegen-no-such-tool"); }

// What NEED_TOOLS makes of a missing tool, caught before it reaches this
// test's own result.
TEST_P(SkipOrFail, AMissingTool) {
  const RequiredCase& c = GetParam();
  if (c.Required) {
    setenv("TONEGEN_REQUIRE_TOOLS", c.Required->c_str(), 1);
  } else {
    unsetenv("TONEGEN_REQUIRE_TOOLS");
  }
  ::testing::TestPartResultArray results;
  {
    const ::testing::ScopedFakeTestPartResultReporter catcher(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    NeedsAMissingTool();
  }
  ASSERT_EQ(results.size(), 1);
  const ::testing::TestPartResult& result = results.GetTestPartResult(0);
  EXPECT_EQ(result.fatally_failed(), c.Fails);
  EXPECT_EQ(result.skipped(), !c.Fails);
  EXPECT_NE(std::string(result.message()).find("needs tonegen-no-such-tool"), std::string::npos)
      << result.message();
}

INSTANTIATE_TEST_SUITE_P(Required, SkipOrFail,
                         ::testing::Values(RequiredCase{"Unset", std::nullopt, false},
                                           RequiredCase{"SetTo0", "0", false},
                                           RequiredCase{"SetTo1", "1", true}),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
