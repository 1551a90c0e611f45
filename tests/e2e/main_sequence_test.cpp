// End to end: the whole run from the first prompt to STOP, on the shipped
// example, on the worked four-point table and on tables of 0 to 20000
// points: the prompts, the records of the output file and the exit status.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "e2e/runner.h"

namespace {

// Compared with the whole of standard output, so an extra byte after the second prompt fails the
// test too. Both lines end in CR LF.
const std::string prompts = " THE INPUT FILE NAME\r\n THE OUTPUT FILE NAME\r\n";
// 46 columns and CR LF, 48 bytes in all; the size check for 10000 points counts on that length.
const std::string header = "   En(MeV)     SIGMA    S-ERROR  REL ERROR(%) \r\n";

// The caller passes exactly four characters, the count already right-justified, which gives a
// record of 29 + 4 + 2 = 35 bytes.
std::string count_record(const std::string& four) { return std::string(29, ' ') + four + "\r\n"; }

// An input file with the given count line and table records.
std::string input_file(const std::string& count_line, const std::string& first,
                       const std::string& second) {
  // Both tables must bring their own final newline. Without it the line between would run on from
  // the last record of the first table, and the program would skip the wrong record.
  return "title line, not examined\n" + count_line + "\ninterpolation line\n" + first +
         "line between the tables\n" + second;
}

// The count is right-justified in columns 56-66. The digits after it touch the field on purpose:
// for n = 4 column 66 holds the 4 and column 67 the 9, so a read that went past its field would
// get another number.
std::string count_line(long n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%11ld", n);
  return std::string(55, ' ') + buf + "9237 3102    2";
}

// Table records for points 1..n with energy i and second value f(i).
template <class F>
std::string table(long n, F second) {
  std::string s;
  char buf[64];
  // Each point takes two fields of 11 columns, three points a line. With n = 4 the newline comes
  // after points 3 and 4, two records; with n = 3 both conditions hold at once and still give one
  // newline.
  for (long i = 1; i <= n; ++i) {
    std::snprintf(buf, sizeof buf, "%11.4E%11.4E", static_cast<double>(i), second(i));
    s += buf;
    if (i % 3 == 0 || i == n) s += "\n";
  }
  // A count of zero or less still consumes one record a table, so a blank one stands in for it.
  if (n <= 0) s = "\n";
  return s;
}

// One temporary directory per object. The names go to the program as relative paths, which its
// working directory resolves, and output() must follow run() with the same output name.
struct run_in_dir {
  std::string dir = e2e::make_temp_dir();
  e2e::run_result run(const std::string& input_bytes, const std::string& in = "in.dat",
                      const std::string& out = "out.dat") {
    e2e::write_file(dir + "/" + in, input_bytes);
    e2e::run_options o;
    o.cwd = dir;
    o.input = in + "\n" + out + "\n";
    return e2e::run_program(o);
  }
  std::string output(const std::string& out = "out.dat") { return e2e::read_file(dir + "/" + out); }
};

TEST(MainSequence, ShippedExampleGivesTheExpectedTable) {
  run_in_dir d;
  std::string data = e2e::read_file(e2e::source_dir() + "/examples/u238_capture.dat");
  auto r = d.run(data);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, prompts);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(d.output(), e2e::read_file(e2e::source_dir() + "/examples/u238_capture.expected"));
}

TEST(MainSequence, WorkedFourPointExample) {
  run_in_dir d;
  std::string first =
      " 1.0000E+06 2.5000E+00 2.0000E+06 3.0000E+00 3.0000E+06 4.5000E+00\n"
      " 4.0000E+06 1.0000E+01\n";
  std::string second =
      " 1.0000E+06 5.0000E-02 2.0000E+06 1.0000E-01 3.0000E+06 2.0000E-01\n"
      " 4.0000E+06 2.5000E+00\n";
  // Here the count line ends right at column 66, with nothing after the field. The last column is
  // 100 * second / first: for point 1, 100 * 0.05 / 2.5 = 2.
  auto r = d.run(input_file(std::string(65, ' ') + "4", first, second));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, prompts);
  EXPECT_EQ(d.output(), count_record("   4") + header +
                            " 1.0000E+06 2.5000E+00 5.0000E-02 2.0000E+00\r\n"
                            " 2.0000E+06 3.0000E+00 1.0000E-01 3.3333E+00\r\n"
                            " 3.0000E+06 4.5000E+00 2.0000E-01 4.4444E+00\r\n"
                            " 4.0000E+06 1.0000E+01 2.5000E+00 2.5000E+01\r\n");
}

// The records a table of n points consumes, seen from what the run needs:
// ceil(n/3) records a table (one for n <= 0), one skipped record between.
TEST(MainSequence, PointCountsAndTheRecordsTheyNeed) {
  struct row {
    long n;
    const char* count;
  };
  // 3 and 4 lie on either side of a full record: one record a table, then two. For 0 and -5 the
  // expected output is the count and the header alone.
  for (row c : {row{0, "   0"}, row{1, "   1"}, row{3, "   3"}, row{4, "   4"}, row{-5, "  -5"}}) {
    SCOPED_TRACE(c.n);
    run_in_dir d;
    auto second = [](long i) { return 0.5 * static_cast<double>(i); };
    auto r = d.run(input_file(count_line(c.n), table(c.n, second), table(c.n, second)));
    ASSERT_EQ(r.status, 0) << r.err;
    std::string expected = count_record(c.count) + header;
    for (long i = 1; i <= c.n; ++i) {
      char buf[64];
      double e = static_cast<double>(i), s = 0.5 * e;
      // Both tables hold the same second values, so the relative error is 100 at each point; point
      // 3 gives 3, 1.5, 1.5 and 100.
      std::snprintf(buf, sizeof buf, "%11.4E%11.4E%11.4E%11.4E\r\n", e, s, s, 100.0);
      expected += buf;
    }
    EXPECT_EQ(d.output(), expected);
  }
}

TEST(MainSequence, TenThousandPointsShowAsterisksInTheCount) {
  run_in_dir d;
  auto second = [](long i) { return static_cast<double>(i % 7 + 1); };
  auto r = d.run(input_file(count_line(10000), table(10000, second), table(10000, second)));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::string out = d.output();
  // 10000 has five digits and the count field four columns, so the field fills with asterisks
  // while the run still succeeds and writes all the points.
  EXPECT_EQ(out.substr(0, 35), count_record("****"));
  // The count record, the header, then 10000 records of four 11-column fields and CR LF, 46 bytes
  // each.
  EXPECT_EQ(out.size(), 35u + 48u + 10000u * 46u);
}

TEST(MainSequence, MoreThanTenThousandPointsAreAllWritten) {
  run_in_dir d;
  auto second = [](long i) { return static_cast<double>(i % 5 + 1); };
  auto r = d.run(input_file(count_line(20000), table(20000, second), table(20000, second)));
  ASSERT_EQ(r.status, 0) << r.err;
  std::string out = d.output();
  long records = 0;
  for (char ch : out) records += ch == '\n';
  // The 20000 points plus the count record and the header.
  EXPECT_EQ(records, 20002);
  EXPECT_EQ(out.substr(out.size() - 46), " 2.0000E+04 1.0000E+00 1.0000E+00 1.0000E+02\r\n");
}

TEST(MainSequence, ACountFarAboveThePointsEndsAtEndOfFileQuickly) {
  run_in_dir d;
  auto second = [](long i) { return static_cast<double>(i); };
  // The file has one table record where the count asks for hundreds of millions. The run must stop
  // at the end of the data, without work in proportion to the count and before any output record.
  auto r = d.run("title\n" + count_line(2147483647) + "\ninterpolation\n" + table(3, second));
  EXPECT_EQ(r.status, 24);
  EXPECT_FALSE(r.timed_out);
  EXPECT_NE(r.err.find("forrtl: severe (24): end-of-file during read, unit 1, file "),
            std::string::npos)
      << r.err;
  EXPECT_EQ(d.output(), "");
}

TEST(MainSequence, RelativeErrorIsRoundedOnceFromDoublePrecision) {
  // 1/3 * 100 in double, then rounded to single: 33.33333206...; in single
  // precision throughout it would be 33.333336 and print 3.3334E+01.
  run_in_dir d;
  std::string first = " 1.0000E+00 3.0000E+00\n";
  std::string second = " 1.0000E+00 1.0000E+00\n";
  auto r = d.run(input_file(count_line(1), first, second));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(d.output(), count_record("   1") + header +
                            " 1.0000E+00 3.0000E+00 1.0000E+00 3.3333E+01\r\n");
}

TEST(MainSequence, ZeroCrossSectionsGiveInfinitiesAndNaNWithoutMessage) {
  run_in_dir d;
  // A minus sign takes the first column of its field, so no blank separates it from the number
  // before.
  std::string first = " 1.0000E+00 0.0000E+00 2.0000E+00 0.0000E+00 3.0000E+00-0.0000E+00\n";
  std::string second = " 1.0000E+00 1.0000E+00 2.0000E+00-1.0000E+00 3.0000E+00 0.0000E+00\n";
  auto r = d.run(input_file(count_line(3), first, second));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // 1/0, -1/0 and 0/-0 give the three special values, left-justified after one blank in the
  // 11-column field. The negative zero of point 3 prints without its sign.
  EXPECT_EQ(d.output(), count_record("   3") + header +
                            " 1.0000E+00 0.0000E+00 1.0000E+00 Infinity  \r\n"
                            " 2.0000E+00 0.0000E+00-1.0000E+00 -Infinity \r\n"
                            " 3.0000E+00 0.0000E+00 0.0000E+00 NaN       \r\n");
}

}  // namespace

// A host or a preloaded library may start the program with the processor
// flushing subnormals to zero. The program sets its own floating-point
// environment: the same bytes, subnormal cross sections and errors included.
TEST(MainSequence, AFlushToZeroModeBeforeTheStartChangesNoByte) {
  e2e::run_options probe;
  // The probe options serve just to find out whether the library can be loaded; the runs below
  // build their own.
  if (!e2e::preload_host_behaviours(probe, "flush_to_zero")) GTEST_SKIP() << "no library to preload in this build";
  const std::string example = e2e::read_file(e2e::source_dir() + "/examples/u238_capture.dat");
  // These cross sections and errors lie below the smallest normal single, about 1.18E-38, so
  // flushing would turn them into zeros.
  const std::string tiny = input_file(
      std::string(65, ' ') + "3",
      " 1.0000E+06 1.0000E-40 2.0000E+06 2.5000E-39 3.0000E+06 1.4013E-45\n",
      " 1.0000E+06 1.0000E-41 2.0000E+06 5.0000E-40 3.0000E+06 1.4013E-45\n");
  for (const std::string* input : {&example, &tiny}) {
    run_in_dir plain;
    ASSERT_EQ(plain.run(*input).status, 0);
    run_in_dir flushed;
    // run() takes no options, so the preloaded run is set up by hand with the same names and
    // answers.
    e2e::write_file(flushed.dir + "/in.dat", *input);
    e2e::run_options o;
    o.cwd = flushed.dir;
    o.input = "in.dat\nout.dat\n";
    e2e::preload_host_behaviours(o, "flush_to_zero");
    auto r = e2e::run_program(o);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(flushed.output(), plain.output());
  }
  // The comparison above would also hold if both runs flushed to zero. This pins the real values:
  // 100 * 5.0E-40 / 2.5E-39 = 20.
  run_in_dir anchor;
  ASSERT_EQ(anchor.run(tiny).status, 0);
  EXPECT_NE(anchor.output().find(" 2.0000E+06 2.5000E-39 5.0000E-40 2.0000E+01\r\n"), std::string::npos)
      << anchor.output();
}
