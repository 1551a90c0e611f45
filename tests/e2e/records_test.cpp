// End to end: how the program's records look from outside. Input: line
// ends, the last line without terminator, empty and Ctrl-Z files, very long
// lines and lines longer than any record, long and empty name lines, a
// conversion error. Output: the shape of
// every record, the prompts on a redirected standard output, a full device.
// What becomes of an existing output file (a longer one, a read-only one)
// is the units' affair and is tested with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "e2e/runner.h"

namespace {

const std::string prompts = " THE INPUT FILE NAME\r\n THE OUTPUT FILE NAME\r\n";
const std::string header = "   En(MeV)     SIGMA    S-ERROR  REL ERROR(%) \r\n";

// The four-point worked example: the input with LF line ends, and the table
// it gives.
const std::string four_points =
    "title line\n" + std::string(65, ' ') + "4\ninterpolation line\n"
    " 1.0000E+06 2.5000E+00 2.0000E+06 3.0000E+00 3.0000E+06 4.5000E+00\n"
    " 4.0000E+06 1.0000E+01\n"
    "line between the tables\n"
    " 1.0000E+06 5.0000E-02 2.0000E+06 1.0000E-01 3.0000E+06 2.0000E-01\n"
    " 4.0000E+06 2.5000E+00\n";
const std::string four_point_table = std::string(32, ' ') + "4\r\n" + header +
                                     " 1.0000E+06 2.5000E+00 5.0000E-02 2.0000E+00\r\n"
                                     " 2.0000E+06 3.0000E+00 1.0000E-01 3.3333E+00\r\n"
                                     " 3.0000E+06 4.5000E+00 2.0000E-01 4.4444E+00\r\n"
                                     " 4.0000E+06 1.0000E+01 2.5000E+00 2.5000E+01\r\n";

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
    s.replace(at, from.size(), to);
  return s;
}

std::string without_last_line_end(std::string s) {
  s.pop_back();
  return s;
}

struct run_in_dir {
  std::string dir = e2e::make_temp_dir();
  e2e::run_options options;
  run_in_dir() {
    options.cwd = dir;
    options.input = "in.dat\nout.dat\n";
    options.env = {{"FOR_DISABLE_STACK_TRACE", "1"}};
  }
  e2e::run_result run(const std::string& input_file) {
    e2e::write_file(dir + "/in.dat", input_file);
    return e2e::run_program(options);
  }
  std::string output() { return e2e::read_file(dir + "/out.dat"); }
  // The name the diagnostics show for a file of this directory.
  std::string full_name(const std::string& file) const {
    char buf[PATH_MAX];
    return std::string(realpath(dir.c_str(), buf) ? buf : dir.c_str()) + "/" + file;
  }
};

// The severe diagnostic line for a failure on a file of the test directory.
// Its catalogue text ends in CR LF, which the text-mode error stream writes
// as CR CR LF; the system-text line before it ends the same way.
// Under the Windows emulator only its start and the file name
// are compared, the absolute name having the drive form there.
void expect_severe(const run_in_dir& d, const e2e::run_result& r, int number,
                   const std::string& text, int unit, const std::string& file,
                   const std::string& system_text = "") {
  EXPECT_EQ(r.status, number);
  const std::string start = "forrtl: severe (" + std::to_string(number) + "): " + text + ", unit " +
                            std::to_string(unit) + ", file ";
  if (e2e::program_is_windows()) {
    EXPECT_NE(r.err.find(start), std::string::npos) << r.err;
    ASSERT_GE(r.err.size(), file.size() + 3) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - file.size() - 3), file + "\r\r\n") << r.err;
  } else {
    EXPECT_EQ(r.err, system_text + start + d.full_name(file) + "\r\r\n");
  }
}

TEST(RecordsEndToEnd, LineEndsOfTheInputFileDoNotMatter) {
  const std::string crlf = replace_all(four_points, "\n", "\r\n");
  for (const std::string& input : {four_points, crlf, without_last_line_end(four_points),
                                   without_last_line_end(without_last_line_end(crlf))}) {
    SCOPED_TRACE(input.substr(input.size() - 4));
    run_in_dir d;
    auto r = d.run(input);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, prompts);
    EXPECT_EQ(d.output(), four_point_table);
  }
}

TEST(RecordsEndToEnd, NameLinesFromARedirectedStandardInput) {
  const std::string name80 = std::string(76, 'n') + ".dat";
  struct row {
    bool from_file;
    std::string answers;
    std::string output_file;
  };
  const row rows[] = {
      {false, "in.dat\nout.dat\n", "out.dat"},
      {false, "in.dat\r\nout.dat", "out.dat"},
      {true, "in.dat\nout.dat", "out.dat"},
      {true, "in.dat\r\nout.dat\r\n", "out.dat"},
      // Only the first 80 characters of a line are the name.
      {true, "in.dat" + std::string(74, ' ') + "ignored\n" + name80 + "ignored\n", name80},
      // A line far longer than the record buffer.
      {false, "in.dat" + std::string(74, ' ') + std::string(20000, 'x') + "\nout.dat", "out.dat"},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.answers.substr(0, 20) + (c.from_file ? " from a file" : " from a pipe"));
    run_in_dir d;
    d.options.input = c.answers;
    d.options.input_from_file = c.from_file;
    auto r = d.run(four_points);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, prompts);
    EXPECT_EQ(e2e::read_file(d.dir + "/" + c.output_file), four_point_table);
  }
}

TEST(RecordsEndToEnd, AnEmptyNameLineIsAnAllBlankName) {
  run_in_dir d;
  d.options.input = "\n";
  auto r = d.run(four_points);
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.out, " THE INPUT FILE NAME\r\n");
  EXPECT_NE(r.err.find(", unit 1, file \r\r\n"), std::string::npos) << r.err;
}

// The words NaN, Inf and Infinity are values when they end the field, in
// any case and with a sign; anything after such a word, or a blank inside
// it, is an input conversion error.
TEST(RecordsEndToEnd, TheWordsNaNInfAndInfinityAreValuesWhenTheyEndTheField) {
  struct row {
    std::string field;   // 11 columns, the first cross section
    std::string shown;   // columns 12-22 of the first row, or "" for error 64
  };
  const row rows[] = {
      {"        NaN", " NaN       "}, {"       +nAn", " NaN       "},
      {"        Inf", " Infinity  "}, {"   INFINITY", " Infinity  "},
      {"       -inf", " -Infinity "}, {"+  Infinity", " Infinity  "},
      {"NaN        ", ""},            {"      Inf x", ""},
      {"      N a N", ""},            {"      Infin", ""},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.field);
    run_in_dir d;
    auto r = d.run(replace_all(four_points, " 1.0000E+06 2.5000E+00", " 1.0000E+06" + c.field));
    if (c.shown.empty()) {
      EXPECT_EQ(r.status, 64) << r.err;
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string table = d.output();
    const std::size_t first_row = table.find(header) + header.size();
    EXPECT_EQ(table.substr(first_row + 11, 11), c.shown) << table;
  }
}

TEST(RecordsEndToEnd, EndOfInputIsEndOfFile) {
  const std::string ctrl_z = "\x1a";
  struct row {
    std::string input;
    const char* why;
  };
  const row rows[] = {
      {"", "an empty file"},
      {ctrl_z + "\r\n" + four_points, "a Ctrl-Z line first"},
      {"title\n" + ctrl_z + "\ninterpolation\n", "a Ctrl-Z line as the count line"},
      {"title\n" + std::string(65, ' ') + "1\ninterpolation\n", "no table record"},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.why);
    run_in_dir d;
    auto r = d.run(c.input);
    expect_severe(d, r, 24, "end-of-file during read", 1, "in.dat");
    EXPECT_EQ(d.output(), "");
  }
}

TEST(RecordsEndToEnd, EndOfStandardInputAtAPrompt) {
  for (bool from_file : {false, true}) {
    SCOPED_TRACE(from_file);
    run_in_dir d;
    d.options.input = "in.dat\n";
    d.options.input_from_file = from_file;
    auto r = d.run(four_points);
    EXPECT_EQ(r.status, 24);
    EXPECT_EQ(r.out, prompts);
    EXPECT_NE(r.err.find("forrtl: severe (24): end-of-file during read, unit -3, file "),
              std::string::npos)
        << r.err;
  }
}

TEST(RecordsEndToEnd, VeryLongRecordsAreReadWhole) {
  const std::string junk(20000, '#');
  struct row {
    std::string input;
    const char* why;
  };
  const row rows[] = {
      {"T" + junk + "\r\n" + four_points.substr(four_points.find('\n') + 1), "a long title"},
      {replace_all(four_points, "4\ninterpolation", "4" + junk + "\ninterpolation"),
       "a long count line"},
      {replace_all(four_points, "1.0000E+01\n", "1.0000E+01" + junk + "\n"),
       "a long table record"},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.why);
    run_in_dir d;
    auto r = d.run(c.input);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(d.output(), four_point_table);
  }
}

// Writes zero bytes (at most `most`) to the FIFO once a reader has opened
// it, until the reader goes; returns how many the FIFO took.
std::size_t feed_zeros(const std::string& path, std::size_t most) {
  signal(SIGPIPE, SIG_IGN);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int fd = -1;
  while ((fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && errno == ENXIO &&
         std::chrono::steady_clock::now() < deadline)
    usleep(2000);
  if (fd < 0) return 0;
  fcntl(fd, F_SETFL, 0);
  const std::vector<char> zeros(1 << 20);
  std::size_t taken = 0;
  while (taken < most) {
    const ssize_t n = write(fd, zeros.data(), std::min(zeros.size(), most - taken));
    if (n <= 0) break;
    taken += static_cast<std::size_t>(n);
  }
  close(fd);
  return taken;
}

// A line longer than the longest record (128 MiB) is no record of a table:
// the run ends with 22 as soon as the limit is passed, whether the line is
// skipped (the title) or read (the count), and nothing more of it is read
// than the limit and a block. A device that never ends a line ends the
// same way, for the names too, instead of filling the memory.
TEST(RecordsEndToEnd, ALineLongerThanTheLongestRecordEndsTheRunAtTheLimit) {
  constexpr std::size_t mib = std::size_t{1} << 20;
  struct row {
    std::string before;  // the lines before the long one
    const char* why;
  };
  for (const row& c : {row{"", "the skipped title"}, row{"title\n", "the count line"}}) {
    SCOPED_TRACE(c.why);
    run_in_dir d;
    const std::string in = d.dir + "/in.dat";
    // The long line as a hole in a sparse file: no disk space is used.
    e2e::write_file(in, c.before);
    ASSERT_EQ(truncate(in.c_str(), static_cast<off_t>(c.before.size() + 200 * mib)), 0);
    e2e::write_file(d.dir + "/out.dat", "old contents\r\n");
    auto r = e2e::run_program(d.options);
    expect_severe(d, r, 22, "input record too long", 1, "in.dat");
    ASSERT_EQ(r.status, 22);
    EXPECT_EQ(d.output(), "old contents\r\n");
  }
  if (e2e::program_is_windows()) return;
  {
    SCOPED_TRACE("a FIFO");
    run_in_dir d;
    const std::string fifo = d.dir + "/in.dat";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    std::size_t taken = 0;
    std::thread writer([&] { taken = feed_zeros(fifo, 512 * mib); });
    auto r = e2e::run_program(d.options);
    writer.join();
    EXPECT_EQ(r.status, 22);
    EXPECT_LT(taken, 130 * mib);
  }
  struct device_row {
    std::string names;
    std::string accept;  // FOR_ACCEPT
    int unit;
  };
  for (const device_row& c : {device_row{"/dev/zero\nout.dat\n", "", 1},
                              device_row{"", "/dev/zero", -3}}) {
    SCOPED_TRACE(c.unit);
    run_in_dir d;
    d.options.input = c.names;
    if (!c.accept.empty()) d.options.env.push_back({"FOR_ACCEPT", c.accept});
    d.options.timeout_ms = 10000;
    auto r = e2e::run_program(d.options);
    EXPECT_EQ(r.status, 22);
    EXPECT_EQ(r.err, "forrtl: severe (22): input record too long, unit " + std::to_string(c.unit) +
                         ", file /dev/zero\r\r\n");
  }
}

TEST(RecordsEndToEnd, ATabInTheCountFieldIsAConversionErrorAndTheOutputIsKept) {
  run_in_dir d;
  const std::string old = "an existing output file\r\n";
  e2e::write_file(d.dir + "/out.dat", old);
  auto r = d.run(replace_all(four_points, std::string(65, ' ') + "4",
                             std::string(60, ' ') + "\t   4"));
  expect_severe(d, r, 64, "input conversion error", 1, "in.dat");
  EXPECT_EQ(d.output(), old);
}

// Every record ends in CR LF, the count record at the count's last digit,
// the header with its trailing blank, each row after four 11-column fields.
TEST(RecordsEndToEnd, EveryOutputRecordHasItsLengthAndEndsInCrLf) {
  std::string input = "title\n" + std::string(63, ' ') + "150\ninterpolation\n";
  std::string table;
  for (int i = 1; i <= 150; ++i) {
    table += " 1.0000E+06 2.5000E+00";
    if (i % 3 == 0) table += "\n";
  }
  input += table + "between\n" + table;
  run_in_dir d;
  auto r = d.run(input);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string out = d.output();
  std::vector<std::size_t> lengths;
  for (std::size_t at = 0, lf; (lf = out.find('\n', at)) != std::string::npos; at = lf + 1) {
    ASSERT_GT(lf, at);
    ASSERT_EQ(out[lf - 1], '\r');
    lengths.push_back(lf - 1 - at);
  }
  ASSERT_EQ(lengths.size(), 152u);
  EXPECT_EQ(out.substr(0, 35), std::string(29, ' ') + " 150\r\n");
  EXPECT_EQ(lengths[1], 46u);
  for (std::size_t i = 2; i < lengths.size(); ++i) EXPECT_EQ(lengths[i], 44u);
  EXPECT_EQ(out.back(), '\n');
}

TEST(RecordsEndToEnd, PromptsReachARedirectedStandardOutputByteForByte) {
  run_in_dir d;
  d.options.stdout_file = d.dir + "/stdout.txt";
  auto r = d.run(four_points);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(e2e::read_file(d.dir + "/stdout.txt"), prompts);
}

TEST(RecordsEndToEnd, AFullDeviceEndsTheRunWithTheSystemText) {
  if (e2e::program_is_windows()) GTEST_SKIP() << "needs /dev/full and symbolic links";
  run_in_dir d;
  ASSERT_EQ(symlink("/dev/full", (d.dir + "/out.dat").c_str()), 0);
  auto r = d.run(four_points);
  expect_severe(d, r, 38, "error during write", 2, "out.dat",
                "forrtl: No space left on device\r\r\n");
}

}  // namespace
