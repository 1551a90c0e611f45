// End to end: the location line after a failure of record input. Each case
// runs the same input twice, with RELERR_SHOW_WHERE off and on: on, the
// error stream is the one of the run without it plus the one line right
// after the diagnostic line; standard output, the output file and the exit
// status are the same. Off (false, or unset when the error stream is no
// terminal), every byte is that of a run without the variable; unset on a
// terminal, the line is there.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e/runner.h"

namespace {

const std::string row = " 1.0000E+06 2.5000E+00 2.0000E+06 3.0000E+00 3.0000E+06 4.5000E+00\n";

// The title, the count line with n in columns 56-66, the interpolation line.
std::string head(int n) {
  std::string count = std::to_string(n);
  return "title line\n" + std::string(66 - count.size(), ' ') + count + "\ninterpolation line\n";
}

std::string rows(int k) {
  std::string s;
  for (int i = 0; i < k; ++i) s += row;
  return s;
}

// Four points: a table of two lines, a line between, the second table.
std::string four_points(const std::string& first_second_line = " 4.0000E+06 1.0000E+01\n",
                        const std::string& second_second_line = " 4.0000E+06 2.5000E+00\n") {
  return head(4) + row + first_second_line + "line between the tables\n" + row + second_second_line;
}

struct result_pair {
  e2e::run_result off;
  e2e::run_result on;
  std::string off_output;
  std::string on_output;
};

result_pair run_both(const std::string& input_file, const std::string& answers = "in.dat\nout.dat\n",
                     bool traceback = false) {
  result_pair p;
  // One directory, so that the diagnostics name the same files.
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/in.dat", input_file);
  for (bool on : {false, true}) {
    std::remove((dir + "/out.dat").c_str());
    e2e::run_options o;
    o.cwd = dir;
    o.input = answers;
    if (!traceback) o.env.push_back({"FOR_DISABLE_STACK_TRACE", "1"});
    if (on) o.env.push_back({"RELERR_SHOW_WHERE", "1"});
    else o.unset.push_back("RELERR_SHOW_WHERE");
    (on ? p.on : p.off) = e2e::run_program(o);
    (on ? p.on_output : p.off_output) = e2e::read_file(dir + "/out.dat");
  }
  return p;
}

TEST(LocationLineEndToEnd, FollowsTheDiagnosticOfEachFailureOfRecordInput) {
  struct row_case {
    const char* what;
    std::string file;
    int status;
    std::string line;
  };
  const std::string long_tail(20000, 'x');
  const row_case cases[] = {
      {"a bad field in the first table", four_points(" 4.0000E+06 1.00X0E+01\n"), 64,
       "relerr: where: line 5, columns 12-22: \" 1.00X0E+01\""},
      {"a bad field in the second table, with bytes that are no text",
       four_points(" 4.0000E+06 1.0000E+01\n", " 4.0000E+06 2.5\x01\"\\0E+0\n"), 64,
       "relerr: where: line 8, columns 12-22: \" 2.5\\x01\\x22\\x5C0E+0\""},
      {"a field that reaches the end of its line",
       four_points(" 4.0000E+06 1.0x\r\n"), 64,
       "relerr: where: line 5, columns 12-22 (the line ends after column 16): \" 1.0x      \""},
      {"a field ended by a comma", four_points(" 4.0000E+06 1.0x,\n"), 64,
       "relerr: where: line 5, columns 12-16: \" 1.0x\""},
      {"a bad count", "title\n" + std::string(55, ' ') + "        1O0\n", 64,
       "relerr: where: line 2, columns 56-66: \"        1O0\""},
      {"a bad field after a long line and on one",
       head(4) + row + " 4.0000E+06 1.0000E+01" + long_tail + "\nline between" + long_tail +
           "\n" + row + " 4.0000E+06 2.5000E+0Z" + long_tail + "\n",
       64, "relerr: where: line 8, columns 12-22: \" 2.5000E+0Z\""},
      {"an empty file", "", 24,
       "relerr: where: end of file after 0 lines; the read needed 1 more line"},
      {"a file that ends before the count", "title line\n", 24,
       "relerr: where: end of file after 1 line; the read needed 1 more line"},
      // 20 points: 40 values, six a line, seven lines a table. A table that
      // the file ends in names the count and the lines it gives the table.
      {"a short first table", head(20) + rows(2), 24,
       "relerr: where: end of file after 5 lines; the count on line 2 is 20: the first table "
       "needs lines 4-10"},
      {"a short second table", head(20) + rows(7) + "between\n" + rows(6), 24,
       "relerr: where: end of file after 17 lines; the count on line 2 is 20: the second table "
       "needs lines 12-18"},
      {"no line between the tables", head(20) + rows(7), 24,
       "relerr: where: end of file after 10 lines; the read needed 1 more line"},
      {"a Ctrl-Z line where the second table starts", head(20) + rows(7) + "between\n\x1a\r\n", 24,
       "relerr: where: end of file after 11 lines; the count on line 2 is 20: the second table "
       "needs lines 12-18"},
      {"the largest count", head(2147483647) + row, 24,
       "relerr: where: end of file after 4 lines; the count on line 2 is 2147483647: the first "
       "table needs lines 4-715827886"},
      {"a count of no points and no table line", head(0), 24,
       "relerr: where: end of file after 3 lines; the count on line 2 is 0: the first table "
       "needs line 4"},
      // A count too large sends the first table into the line after it.
      {"a count too large", head(10) + rows(1) + " 4.0000E+06 1.0000E+01\n absolute errors\n" +
           rows(2), 64,
       "relerr: where: line 6, columns 1-11: \" absolute e\"; the count on line 2 is 10: the "
       "first table needs lines 4-7"},
      // A bad first field where the first table starts is no matter of the count.
      {"a bad first field of the first table", head(4) + " 1.0000X+06\n", 64,
       "relerr: where: line 4, columns 1-11: \" 1.0000X+06\""},
      // A comma for a decimal point ends its field: the fields after it are
      // one column on, and the comma is shown, not only the field that failed.
      {"a comma for a decimal point",
       head(4) + " 1.0000E+06 2,5000E+00 2.0000E+06 3.0000E+00 3.0000E+06 4.5000E+00\n", 64,
       "relerr: where: line 4, column 14: a comma, which ends its field early (a decimal "
       "point?); then columns 15-25 failed: \"5000E+00 2.\""},
  };
  for (const row_case& c : cases) {
    SCOPED_TRACE(c.what);
    result_pair p = run_both(c.file);
    EXPECT_EQ(p.off.status, c.status) << p.off.err;
    EXPECT_EQ(p.on.status, p.off.status);
    EXPECT_EQ(p.on.out, p.off.out);
    EXPECT_EQ(p.on_output, p.off_output);
    EXPECT_EQ(p.on.err, p.off.err + c.line + "\r\n");
  }
}

// Standard input is said in plain words, whichever unit reads it.
TEST(LocationLineEndToEnd, EndOfTheConsoleInput) {
  result_pair p = run_both(four_points(), "in.dat\n");
  EXPECT_EQ(p.off.status, 24) << p.off.err;
  EXPECT_EQ(p.on.out, p.off.out);
  EXPECT_EQ(p.on.err, p.off.err +
                          "relerr: where: standard input ended after 1 line; the read needed 1 "
                          "more line\r\n");
  result_pair con = run_both("", "CON\nout.dat\n" + head(4) + " 1.0000E+06 2.5X\n");
  EXPECT_EQ(con.off.status, 64) << con.off.err;
  EXPECT_EQ(con.on.err, con.off.err +
                            "relerr: where: standard input, line 4, columns 12-22 (the line ends "
                            "after column 16): \" 2.5X      \"\r\n");
}

TEST(LocationLineEndToEnd, StandsBetweenTheDiagnosticLineAndTheTraceback) {
  result_pair p = run_both(four_points(" 4.0000E+06 1.00X0E+01\n"), "in.dat\nout.dat\n", true);
  const std::string::size_type first_end = p.on.err.find("\r\r\n");
  ASSERT_NE(first_end, std::string::npos) << p.on.err;
  const std::string after = p.on.err.substr(first_end + 3);
  EXPECT_EQ(after.rfind("relerr: where: line 5, columns 12-22: \" 1.00X0E+01\"\r\nImage ", 0), 0u)
      << p.on.err;
  EXPECT_EQ(p.off.err.substr(first_end + 3).rfind("Image ", 0), 0u) << p.off.err;
}

TEST(LocationLineEndToEnd, OffMeansEveryByteAsWithoutTheVariable) {
  const std::string bad = four_points(" 4.0000E+06 1.00X0E+01\n");
  for (const char* value : {"", "0", "N", "no", "false", " 1", "-1"}) {
    SCOPED_TRACE(std::string("RELERR_SHOW_WHERE=") + value);
    for (const std::string& file : {bad, four_points(), std::string("title\n")}) {
      const std::string dir = e2e::make_temp_dir();
      e2e::write_file(dir + "/in.dat", file);
      e2e::run_options o;
      o.cwd = dir;
      o.input = "in.dat\nout.dat\n";
      o.env = {{"FOR_DISABLE_STACK_TRACE", "1"}};
      o.unset = {"RELERR_SHOW_WHERE"};
      const e2e::run_result without = e2e::run_program(o);
      o.unset.clear();
      o.env.push_back({"RELERR_SHOW_WHERE", value});
      const e2e::run_result off = e2e::run_program(o);
      EXPECT_EQ(off.status, without.status);
      EXPECT_EQ(off.out, without.out);
      EXPECT_EQ(off.err, without.err);
    }
  }
}

// A failure that is no failure of record input carries no location line.
TEST(LocationLineEndToEnd, NotAfterOtherFailures) {
  result_pair p = run_both(four_points(), "missing.dat\n");
  EXPECT_EQ(p.off.status, 29) << p.off.err;
  EXPECT_EQ(p.on.err, p.off.err);
}

}  // namespace

// Where a person reads the error stream, the line is there without the
// variable; the variable false takes it away there too, and true or false
// decides alike through a pipe (the cases above). The dialogue is typed on
// a pseudo-terminal that takes the error stream as well.
TEST(LocationLineOnATerminal, OnByDefaultAndOffWhenTheVariableIsFalse) {
  if (e2e::program_is_windows()) GTEST_SKIP() << "the Windows console is not a pseudo-terminal";
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/in.dat", four_points(" 4.0000E+06 1.00X0E+01\n"));
  const std::string line = "relerr: where: line 5, columns 12-22: \" 1.00X0E+01\"";
  struct row_case {
    const char* value;  // nullptr: unset
    bool shown;
  };
  for (const row_case& c : {row_case{nullptr, true}, row_case{"0", false}, row_case{"y", true}}) {
    SCOPED_TRACE(c.value ? c.value : "unset");
    e2e::run_options o;
    o.cwd = dir;
    o.error_stream_with_output = true;
    o.timeout_ms = 20000;
    o.env = {{"FOR_DISABLE_STACK_TRACE", "1"}};
    o.unset = {"FOR_DIAGNOSTIC_LOG_FILE", "FORT0", "FOR_DISABLE_DIAGNOSTIC_DISPLAY"};
    if (c.value) o.env.push_back({"RELERR_SHOW_WHERE", c.value});
    else o.unset.push_back("RELERR_SHOW_WHERE");
    const e2e::run_result r = e2e::run_on_terminal(
        o, {{"THE INPUT FILE NAME", "in.dat\n"}, {"THE OUTPUT FILE NAME", "out.dat\n"}});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 64) << r.out;
    EXPECT_NE(r.out.find("forrtl: severe (64): input conversion error, unit 1"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find(line) != std::string::npos, c.shown) << r.out;
  }
}
