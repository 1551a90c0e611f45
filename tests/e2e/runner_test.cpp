// The runner's own rule for RELERR_PROGRAM: the command line is split into
// words as a shell splits it, so that a program whose path holds a blank
// (a build under "my data") is one word and runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/runner.h"

namespace {

TEST(Runner, SplitsTheProgramCommandAsAShellDoes) {
  using words = std::vector<std::string>;
  struct row {
    const char* line;
    words expected;
  } rows[] = {
      {"relerr", {"relerr"}},
      {"  wine64\t/b/relerr.exe  ", {"wine64", "/b/relerr.exe"}},
      {"wine64 '/my data/relerr.exe'", {"wine64", "/my data/relerr.exe"}},
      {"/my\\ data/relerr", {"/my data/relerr"}},
      {"\"/my data/\"relerr", {"/my data/relerr"}},
      {"\"a \\\"quoted\\\" \\n\"", {"a \"quoted\" \\n"}},
      {"'it'\\''s' ''", {"it's", ""}},
      {"", {}},
  };
  for (const row& r : rows) EXPECT_EQ(e2e::split_command_line(r.line), r.expected) << r.line;
}

}  // namespace
