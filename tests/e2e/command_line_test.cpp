// End to end: the command line. "--help" (and "/?" on Windows) and
// "--version" as the first argument answer on standard output and end with
// status 0 before the dialogue; every other command line is ignored and the
// run is the usual one, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/example_run.h"
#include "e2e/runner.h"

namespace {

const std::string prompts = " THE INPUT FILE NAME\r\n THE OUTPUT FILE NAME\r\n";

// The program's own text lines end as the platform's text streams end them.
std::string eol() { return e2e::program_is_windows() ? "\r\n" : "\n"; }

struct outcome {
  e2e::run_result result;
  bool wrote_table;
};

// Runs with the given arguments in a fresh directory holding the shipped
// example, with both names ready on standard input.
outcome run_with(const std::vector<std::string>& args) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/in.dat", e2e::example_input());
  e2e::run_options o;
  o.cwd = dir;
  o.args = args;
  o.input = "in.dat\nout.dat\n";
  outcome r{e2e::run_program(o), false};
  r.wrote_table = e2e::file_exists(dir + "/out.dat") && e2e::read_file(dir + "/out.dat") == e2e::example_table();
  return r;
}

TEST(CommandLine, VersionIsOneLineAndNoDialogue) {
  const outcome r = run_with({"--version"});
  EXPECT_EQ(r.result.status, 0);
  EXPECT_EQ(r.result.out, "relerr " RELERR_VERSION + eol());
  EXPECT_EQ(r.result.err, "");
  EXPECT_FALSE(r.wrote_table);
}

// The names in the program's one table of the environment variables it
// reads (the first quoted text of each row of its table in the sources).
std::vector<std::string> variables_read() {
  const std::string text = e2e::read_file(e2e::source_dir() + "/runtime/env_names.h");
  const std::size_t from = text.find("env_variables[] = {");
  const std::size_t to = text.find("};", from);
  std::vector<std::string> names;
  for (std::size_t row = text.find("{env_var::", from); row < to; row = text.find("{env_var::", row + 1)) {
    const std::size_t at = text.find('"', row);
    names.push_back(text.substr(at + 1, text.find('"', at + 1) - at - 1));
  }
  return names;
}

TEST(CommandLine, HelpNamesTheDialogueTheEnvironmentAndTheManual) {
  ASSERT_GE(variables_read().size(), 16u);
  std::vector<std::vector<std::string>> asks = {{"--help"}, {"--help", "in.dat"}};
  if (e2e::program_is_windows()) asks.push_back({"/?"});
  for (const auto& args : asks) {
    SCOPED_TRACE(args.front());
    const outcome r = run_with(args);
    EXPECT_EQ(r.result.status, 0);
    EXPECT_EQ(r.result.err, "");
    EXPECT_FALSE(r.wrote_table);
    const std::string& out = r.result.out;
    EXPECT_EQ(out.rfind("Usage: relerr [--help | --version]" + eol(), 0), 0u) << out;
    for (const char* part : {"THE INPUT FILE NAME", "THE OUTPUT FILE NAME", "80", "FOR_ACCEPT",
                             "FOR_TYPE", "FOR_DISABLE_STACK_TRACE", "Manual: ", "relerr.1",
                             "followed by a traceback"})
      EXPECT_NE(out.find(part), std::string::npos) << part;
    // Every variable the program reads is named.
    for (const std::string& name : variables_read())
      EXPECT_NE(out.find(name), std::string::npos) << name;
    // Every line fits a terminal of 80 columns.
    std::size_t start = 0;
    for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
      EXPECT_LE(end - start, 80u) << out.substr(start, end - start);
  }
}

TEST(CommandLine, AnyOtherArgumentsLeaveTheRunAsItWas) {
  std::vector<std::vector<std::string>> ignored = {
      {"in.dat"}, {"-h"}, {"--HELP"}, {"--help=all"}, {"-v"}, {"--versions"},
      {"x", "--help"}, {"x", "--version"}, {""}};
  if (!e2e::program_is_windows()) ignored.push_back({"/?"});
  for (const auto& args : ignored) {
    SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : ""));
    const outcome r = run_with(args);
    EXPECT_EQ(r.result.status, 0);
    EXPECT_EQ(r.result.out, prompts);
    EXPECT_EQ(r.result.err, "");
    EXPECT_TRUE(r.wrote_table);
  }
}

}  // namespace
