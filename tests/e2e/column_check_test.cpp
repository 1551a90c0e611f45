// End to end: the column check that RELERR_CHECK_COLUMNS asks for. A run
// whose tables hold a field that looks shifted or cut writes the table as
// it would anyway, reports each such field after it on the error stream
// and ends with status 99; well-formed tables of the real layouts raise
// nothing; off (unset or false), every byte is that of a run without it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "e2e/runner.h"

namespace {

// Feeds the program pairs of runs on the same input, one with the column check off and one with it
// on, and compares status, streams and output table. Inputs come from the shipped example with one
// line edited, or from small tables built in place. Each run goes through run_on, which writes the
// input into a directory shared by the tests, starts the program and reads the table back. As the
// runs reuse the same file names there, they have to follow one another, and a result is kept by
// value in a run_output.
std::string example_input() {
  return e2e::read_file(e2e::source_dir() + "/examples/u238_capture.dat");
}

// The text with its line `line` (from 1) changed by `change`; the example
// when no text is given.
std::string example_with(int line, std::string (*change)(std::string),
                         const std::string& text = example_input()) {
  const std::string& all = text;
  std::size_t at = 0;
  for (int i = 1; i < line; ++i) at = all.find('\n', at) + 1;
  const std::size_t end = all.find('\n', at);
  // The change gets the line without its newline, which stays at the head of the last part, so an
  // edit can shift columns but not the line count.
  return all.substr(0, at) + change(all.substr(at, end - at)) + all.substr(end);
}

struct run_output {
  e2e::run_result run;
  std::string table;
};

// One directory for all runs of a test, so that diagnostics name the same file.
const std::string& test_dir() {
  static const std::string dir = e2e::make_temp_dir();
  return dir;
}

run_output run_on(const std::string& input, const char* check) {
  const std::string& dir = test_dir();
  // A table left by the run before would otherwise pass for this run's output.
  std::remove((dir + "/out.dat").c_str());
  e2e::write_file(dir + "/in.dat", input);
  e2e::run_options o;
  o.cwd = dir;
  o.input = "in.dat\nout.dat\n";
  o.env = {{"FOR_DISABLE_STACK_TRACE", "1"}};
  // Values inherited from the tester's environment could send names, prompts or diagnostics
  // elsewhere and spoil the comparison.
  o.unset = {"RELERR_SHOW_WHERE", "FOR_ACCEPT", "FOR_TYPE", "FORT0"};
  // A null check removes the variable, while an empty string sets it to an empty value; the last
  // test needs the two kept apart.
  if (check) o.env.push_back({"RELERR_CHECK_COLUMNS", check});
  else o.unset.push_back("RELERR_CHECK_COLUMNS");
  run_output r;
  r.run = e2e::run_program(o);
  r.table = e2e::read_file(dir + "/out.dat");
  return r;
}

const std::string prefix = "relerr: columns: ";

TEST(ColumnCheck, ReportsTheTypicalTyposAfterTheTable) {
  struct row {
    const char* what;
    std::string input;
    std::string report;  // the error stream of the checked run
  };
  const row rows[] = {
      {"a digit inserted", example_with(5, [](std::string l) { return l.insert(20, "1"); }),
       prefix + "line 5, columns 12-22: \" 6.1020001-\": the exponent has no digits\r\n" +
           prefix + "line 5, columns 23-33: \"1 1.000000+\": digits on both sides of a blank\r\n" +
           prefix + "line 5, columns 34-44: \"4 2.205000-\": digits on both sides of a blank\r\n" +
           prefix + "line 5, columns 45-55: \"1 5.000000+\": digits on both sides of a blank\r\n" +
           prefix + "line 5, columns 56-66: \"5 1.179000-\": digits on both sides of a blank\r\n" +
           prefix + "5 fields look shifted or cut; status 99\r\n"},
      {"a blank deleted", example_with(8, [](std::string l) { return l.erase(11, 1); }),
       prefix + "line 8, columns 1-11: \" 1.000000-5\": a number runs on into the next field\r\n" +
           prefix + "line 8, columns 12-22: \"2.500000-1 \": the number ends before the field's "
                    "last column\r\n" +
           prefix + "line 8, columns 23-33: \"2.530000-2 \": the number ends before the field's "
                    "last column\r\n" +
           prefix + "line 8, columns 34-44: \"5.852000-2 \": the number ends before the field's "
                    "last column\r\n" +
           prefix + "line 8, columns 45-55: \"1.000000+0 \": the number ends before the field's "
                    "last column\r\n" +
           prefix + "5 fields look shifted or cut; status 99\r\n"},
      {"an exponent sign lost in the last field of a line",
       example_with(5, [](std::string l) { return l.erase(64, 1); }),
       prefix + "line 5, columns 56-66: \" 1.17900019\": no exponent (a lost exponent sign?): "
                "read as a tenth of it\r\n" +
           prefix + "1 field looks shifted or cut; status 99\r\n"},
      {"a digit inserted in the short last line of a table",
       "t\n" + std::string(65, ' ') + "4\nt\n" +
           " 1.0000E+06 2.5000E+00 2.0000E+06 3.0000E+00 3.0000E+06 4.5000E+00\n"
           " 4.0000E+06 1.00000E+01\nt\n"
           " 1.0000E+06 5.0000E-02 2.0000E+06 1.0000E-01 3.0000E+06 2.0000E-01\n"
           " 4.0000E+06 2.5000E+00\n",
       prefix + "line 5, columns 12-22: \" 1.00000E+0\": a number runs on into the next field\r\n" +
           prefix + "1 field looks shifted or cut; status 99\r\n"},
      {"an exponent with a letter that lost its sign",
       "t\n" + std::string(65, ' ') + "1\nt\n 1.0000E+06 2.5000E 01\nt\n 1.0000E+06 2.5000E-02\n",
       prefix + "line 4, columns 12-22: \" 2.5000E 01\": the exponent has no sign\r\n" +
           prefix + "1 field looks shifted or cut; status 99\r\n"},
      {"a comma for a decimal point",
       "t\n" + std::string(65, ' ') + "1\nt\n 1.0000E+06 2,5000E+00\nt\n 1.0000E+06 2.5000E-02\n",
       prefix + "line 4, columns 12-22: \" 2,5000E+00\": a comma ends the field early and moves "
                "the fields after it\r\n" +
           prefix + "1 field looks shifted or cut; status 99\r\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const run_output off = run_on(r.input, nullptr);
    const run_output on = run_on(r.input, "1");
    // The unchecked run has to succeed silently, which shows that these typos do convert and go
    // unnoticed without the check.
    EXPECT_EQ(off.run.status, 0) << off.run.err;
    EXPECT_EQ(off.run.err, "");
    EXPECT_EQ(on.run.status, 99);
    // The whole error stream is compared, so an extra, missing or reordered report line fails as
    // well.
    EXPECT_EQ(on.run.err, r.report);
    EXPECT_EQ(on.run.out, off.run.out);
    EXPECT_EQ(on.table, off.table);
  }
}

// Three points a line, fields as evaluated data and the example write them.
std::string table_of(int n, const std::string& energy, const std::string& value) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    s += energy + value;
    // A line ends after each third point and after the last one, without doubling when both fall
    // together: 7 points give lines of 3, 3 and 1. With n = 0 there is no line at all, so the row
    // with no points appends lines of its own.
    if (i % 3 == 2 || i + 1 == n) s += "\n";
  }
  return s;
}

TEST(ColumnCheck, WellFormedTablesRaiseNothing) {
  auto file = [](int n, const std::string& e, const std::string& v, const std::string& e2,
                 const std::string& v2) {
    const std::string count = std::to_string(n);
    // The padding makes the count end in column 66 whatever its length: 65 blanks before "7", 64
    // before "12".
    return "title\n" + std::string(66 - count.size(), ' ') + count + "\nline\n" +
           table_of(n, e, v) + "between\n" + table_of(n, e2, v2);
  };
  struct row {
    const char* what;
    std::string input;
  };
  const row rows[] = {
      {"the example", example_input()},
      {"negative numbers over all columns, exponents of two digits",
       file(7, "-1.00000-10", "-2.345678+5", " 1.23456+12", "-9.99999-11")},
      {"exponents with a letter, blank-padded shorter numbers",
       file(5, " 1.0000E+06", "   2.50E-01", "    1.5E+02", "      2.5+3")},
      {"all-blank fields and zeros", file(4, "           ", " 0.000000+0", "        0.0", "           ")},
      {"a count of no points", file(0, "", "", "", "") + " 1.0000E+06\n 1.0000E+06\n"},
      {"one line a table, ended after column 66",
       file(3, " 1.000000+5", " 2.345678-1", " 1.000000+5", " 2.345678-1")},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const run_output off = run_on(r.input, nullptr);
    const run_output on = run_on(r.input, "1");
    EXPECT_EQ(on.run.status, 0) << on.run.err;
    // Compared with the unchecked run, not with an empty string, so only what the check itself
    // adds can fail here.
    EXPECT_EQ(on.run.err, off.run.err);
    EXPECT_EQ(on.table, off.table);
  }
}

// Off, a table with a shifted field runs as without the variable; and the
// check reports nothing when the run fails on a diagnostic.
TEST(ColumnCheck, OffOrAFailedRunMeansEveryByteAsWithoutTheVariable) {
  // The same edit as in the first test, where the check reports five fields, so silence below
  // comes from the switch or the failure and not from a sound table.
  const std::string shifted = example_with(5, [](std::string l) { return l.insert(20, "1"); });
  const run_output without = run_on(shifted, nullptr);
  for (const char* value : {"", "0", "no", "false"}) {
    SCOPED_TRACE(std::string("RELERR_CHECK_COLUMNS=") + value);
    const run_output off = run_on(shifted, value);
    EXPECT_EQ(off.run.status, without.run.status);
    EXPECT_EQ(off.run.err, without.run.err);
    EXPECT_EQ(off.run.out, without.run.out);
    EXPECT_EQ(off.table, without.table);
  }
  const std::string bad =
      example_with(9, [](std::string l) { return l.replace(3, 1, "X"); }, shifted);
  const run_output a = run_on(bad, nullptr);
  const run_output b = run_on(bad, "1");
  EXPECT_EQ(a.run.status, 64) << a.run.err;
  EXPECT_EQ(b.run.status, a.run.status);
  EXPECT_EQ(b.run.err, a.run.err);
}

}  // namespace
