// End to end: the diagnostic line on the error stream byte for byte, the
// traceback after a severe one, the exit status, and the variables that
// redirect, copy or silence diagnostics.
#include <gtest/gtest.h>

#include <string>

#include "e2e/runner.h"

namespace {

// The name the program shows for a file of the test directory.
std::string shown(const std::string& dir, const std::string& name) {
  // For the Windows program the name gets a drive letter and backslashes throughout: dir "/tmp/t"
  // and name "data.txt" give "Z:\tmp\t\data.txt".
  if (!e2e::program_is_windows()) return dir + "/" + name;
  std::string s = "Z:" + dir + "\\" + name;
  for (char& ch : s)
    if (ch == '/') ch = '\\';
  return s;
}

// No test here creates data.txt, so connecting unit 1 fails with error 29 right after the first
// name is read. The second name in the input is there only to complete the dialogue. googletest
// builds a new fixture object per test, so dir is not shared between tests.
struct missing_input : ::testing::Test {
  std::string dir = e2e::make_temp_dir();
  e2e::run_options options() {
    e2e::run_options o;
    o.cwd = dir;
    o.input = "data.txt\nout.txt\n";
    return o;
  }
  std::string line29() {
    // The line ends in CR CR LF, and the tests compare these bytes exactly.
    return "forrtl: severe (29): file not found, unit 1, file " + shown(dir, "data.txt") + "\r\r\n";
  }
};

TEST_F(missing_input, SevereLineThenTracebackAndTheMessageIdAsStatus) {
  auto r = e2e::run_program(options());
  EXPECT_EQ(r.status, 29);
  EXPECT_EQ(r.out, " THE INPUT FILE NAME\r\n");
  // This must be an ASSERT: if the stream were shorter than the line, the substr below would throw
  // std::out_of_range instead of reporting the mismatch.
  ASSERT_EQ(r.err.compare(0, line29().size(), line29()), 0) << r.err;
  std::string rest = r.err.substr(line29().size());
  EXPECT_EQ(rest.compare(0, 5, "Image"), 0) << rest;
  EXPECT_NE(rest.find("Unknown               Unknown  Unknown\r\n"), std::string::npos) << rest;
}

// The innermost frame is the program's own code, so its image column names
// the program's file, also where no loader is there to ask (a statically
// linked program).
TEST_F(missing_input, TheInnermostFrameNamesTheProgramsOwnFile) {
  const std::string program = e2e::program_command().back();
  const std::string file = program.substr(program.find_last_of("/\\") + 1);
  auto r = e2e::run_program(options());
  ASSERT_EQ(r.err.compare(0, line29().size(), line29()), 0) << r.err;
  // The search starts behind the diagnostic line, so it finds the end of the table's heading, and
  // the next character begins the first frame. If there is no newline, npos + 1 wraps to 0, which
  // the next check catches.
  const std::size_t first_frame = r.err.find('\n', line29().size()) + 1;
  ASSERT_NE(first_frame, 0u) << r.err;
  const std::string image = r.err.substr(first_frame, 17);
  // Padding and then cutting gives exactly 17 characters: "relerr" is followed by 11 blanks, and a
  // longer name loses its tail.
  EXPECT_EQ(image, (file + std::string(17, ' ')).substr(0, 17)) << r.err;
}

TEST_F(missing_input, WithoutStackTraceTheErrorStreamHoldsOneLine) {
  auto o = options();
  o.env = {{"FOR_DISABLE_STACK_TRACE", "1"}};
  auto r = e2e::run_program(o);
  EXPECT_EQ(r.status, 29);
  EXPECT_EQ(r.err, line29());
}

TEST_F(missing_input, Fort0TakesTheDiagnosticsAppended) {
  // The earlier text shows whether the program appends to the file or truncates it.
  e2e::write_file(dir + "/errors.log", "before\n");
  auto o = options();
  o.env = {{"FOR_DISABLE_STACK_TRACE", "1"}, {"FORT0", dir + "/errors.log"}};
  auto r = e2e::run_program(o);
  EXPECT_EQ(r.status, 29);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(e2e::read_file(dir + "/errors.log"), "before\n" + line29());
}

TEST_F(missing_input, LogFileGetsACopyAndDisplayCanBeSwitchedOff) {
  struct row {
    const char* display_off;
    bool shown_on_stream;
  };
  for (row c : {row{"0", true}, row{"yes", false}}) {
    SCOPED_TRACE(c.display_off);
    std::string log = dir + "/diag.log";
    // Both rows use the same path, so the log is emptied first; the exact comparison below must
    // see one run's line only.
    e2e::write_file(log, "");
    auto o = options();
    o.env = {{"FOR_DISABLE_STACK_TRACE", "1"},
             {"FOR_DIAGNOSTIC_LOG_FILE", log},
             {"FOR_DISABLE_DIAGNOSTIC_DISPLAY", c.display_off}};
    auto r = e2e::run_program(o);
    EXPECT_EQ(r.status, 29);
    // The value decides, not mere presence: "0" leaves the display on and "yes" turns it off,
    // while the log gets the line either way.
    EXPECT_EQ(r.err, c.shown_on_stream ? line29() : "");
    EXPECT_EQ(e2e::read_file(log), line29());
  }
}

// A file that cannot be opened, as the error stream (FORT0) or as the log,
// leaves the line on the error stream where it was, and the status 29.
TEST_F(missing_input, AnUnopenableFort0OrLogFileKeepsTheErrorStream) {
  for (const char* variable : {"FORT0", "FOR_DIAGNOSTIC_LOG_FILE"}) {
    SCOPED_TRACE(variable);
    auto o = options();
    o.env = {{"FOR_DISABLE_STACK_TRACE", "1"}, {variable, dir + "/no/such/dir/errors.log"}};
    auto r = e2e::run_program(o);
    EXPECT_EQ(r.status, 29);
    EXPECT_EQ(r.err, line29());
  }
}

TEST_F(missing_input, DumpSwitchEndsLikeAnAbort) {
  auto o = options();
  o.env = {{"FOR_DISABLE_STACK_TRACE", "1"}, {"plim_dump_flag", "T"}};
  auto r = e2e::run_program(o);
  // The abort status replaces the message id 29, though the diagnostic line still comes first.
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err.compare(0, line29().size(), line29()), 0) << r.err;
  EXPECT_NE(r.err.find("abnormal program termination"), std::string::npos) << r.err;
}

TEST(Diagnostics, EndOfInputAtTheFirstPromptNamesTheConsole) {
  e2e::run_options o;
  o.cwd = e2e::make_temp_dir();
  o.env = {{"FOR_DISABLE_STACK_TRACE", "1"}};
  auto r = e2e::run_program(o);
  EXPECT_EQ(r.status, 24);
  EXPECT_EQ(r.out, " THE INPUT FILE NAME\r\n");
  EXPECT_EQ(r.err, "forrtl: severe (24): end-of-file during read, unit -3, file CONIN$\r\r\n");
}

TEST(Diagnostics, AFileNameWithPercentSignsPrintsLiterally) {
  std::string dir = e2e::make_temp_dir();
  e2e::run_options o;
  o.cwd = dir;
  // If the name were ever used as a printf format, %s and %d would fetch arguments that do not
  // exist and %n would store through one.
  o.input = "%s%d%n%x.dat\nout\n";
  o.env = {{"FOR_DISABLE_STACK_TRACE", "1"}};
  auto r = e2e::run_program(o);
  EXPECT_EQ(r.status, 29);
  EXPECT_EQ(r.err, "forrtl: severe (29): file not found, unit 1, file " + shown(dir, "%s%d%n%x.dat") +
                       "\r\r\n");
}

}  // namespace
