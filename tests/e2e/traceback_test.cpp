// End to end: the traceback that follows a severe diagnostic, as the
// program writes it by default and in its long form, at a failure of each
// kind of statement of the run (the prompt's WRITE, the READ of a name, the
// OPEN, the READ of the table, the WRITE of the table). The short form is a
// table whose columns stand under their headings: every address has all the
// digits of a pointer and every frame line is as long as the others. The
// walk that makes it reads nothing outside the program's live objects, which
// a sanitizer build of the program checks on every one of these runs (the
// sanitizer stage runs them with each frame's locals on the real stack too,
// where red zones lie just above the return addresses).
#include <gtest/gtest.h>

#include <cctype>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "e2e/runner.h"

namespace {

struct failure_case {
  const char* name;
  std::string input;      // standard input
  bool close_stdout;      // the console is then a terminal when one is at hand
  std::string data;       // in.dat, when not empty
  int status;
  std::string line_start;  // how the severe line begins
  bool posix_only;
};

bool terminal_at_hand() {
  const int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
  if (tty < 0) return false;
  close(tty);
  return true;
}

// The second line of an input file, with the number of points.
std::string count_line(const char* count) { return std::string(55, ' ') + count; }

std::vector<failure_case> failure_cases() {
  // A closed standard output is no device on POSIX; Windows has the
  // handle, and the write on it fails.
  const bool windows = e2e::program_is_windows();
  return {
      {"prompt WRITE, standard output closed", "in.dat\nout.dat\n", true, "", windows ? 38 : 42,
       windows ? "forrtl: severe (38): error during write, unit -2, " : "forrtl: severe (42): no such device, unit -2, ",
       false},
      {"READ of a name, end of input", "", false, "", 24, "forrtl: severe (24): end-of-file during read, unit -3, ",
       false},
      {"OPEN of a missing file", "missing.dat\nout.dat\n", false, "", 29,
       "forrtl: severe (29): file not found, unit 1, ", false},
      {"READ of the count, a bad field", "in.dat\nout.dat\n", false,
       "title\n" + std::string(55, ' ') + "       4x00\nskip\n", 64,
       "forrtl: severe (64): input conversion error, unit 1, ", false},
      {"READ of the table, a short file", "in.dat\nout.dat\n", false, "title\n" + count_line("          4") + "\nskip\n", 24,
       "forrtl: severe (24): end-of-file during read, unit 1, ", false},
      {"WRITE of the table, a full device", "in.dat\n/dev/full\n", false,
       "title\n" + count_line("          1") + "\nskip\n 1.0000E+00 2.0000E+00\nskip\n 1.0000E+00 3.0000E-01\n", 38,
       "forrtl: severe (38): error during write, unit 2, ", true},
  };
}

struct traceback_run : ::testing::Test {
  std::string dir = e2e::make_temp_dir();
  e2e::run_result run(const failure_case& c, bool verbose) {
    if (!c.data.empty()) e2e::write_file(dir + "/in.dat", c.data);
    e2e::run_options o;
    o.cwd = dir;
    o.input = c.input;
    o.close_stdout = c.close_stdout;
    o.unset = {"FOR_DISABLE_STACK_TRACE", "FORT0", "FOR_DIAGNOSTIC_LOG_FILE", "FOR_ACCEPT", "FOR_TYPE",
               "FOR_ENABLE_VERBOSE_STACK_TRACE", "FOR_DISABLE_DIAGNOSTIC_DISPLAY"};
    if (verbose) o.env = {{"FOR_ENABLE_VERBOSE_STACK_TRACE", "1"}};
    return e2e::run_program(o);
  }
  // Runs every case that the program under test can meet; `check` gets the
  // error stream from the severe line on.
  template <class Check>
  void each_failure(bool verbose, Check check) {
    for (const failure_case& c : failure_cases()) {
      if (c.posix_only && e2e::program_is_windows()) continue;
      if (c.close_stdout && !e2e::program_is_windows() && terminal_at_hand()) continue;
      SCOPED_TRACE(c.name);
      const e2e::run_result r = run(c, verbose);
      EXPECT_EQ(r.status, c.status) << r.err;
      const std::size_t line = r.err.find(c.line_start);
      ASSERT_NE(line, std::string::npos) << r.err;
      check(r.err.substr(line));
    }
  }
};

// The lines of text, each without its CR LF; false when a line lacks it.
bool split_lines(const std::string& text, std::vector<std::string>* lines) {
  std::size_t at = 0;
  for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    if (end == at || text[end - 1] != '\r') return false;
    lines->push_back(text.substr(at, end - 1 - at));
  }
  return at == text.size();
}

bool all_hex(const std::string& s) {
  for (char ch : s)
    if (!std::isdigit(static_cast<unsigned char>(ch)) && (ch < 'A' || ch > 'F')) return false;
  return !s.empty();
}

TEST_F(traceback_run, TheShortFormAtAFailureOfEachStatementLinesUp) {
  each_failure(false, [](const std::string& err) {
    const std::size_t table = err.find("\r\r\n");
    ASSERT_NE(table, std::string::npos) << err;
    std::vector<std::string> lines;
    ASSERT_TRUE(split_lines(err.substr(table + 3), &lines)) << err;
    ASSERT_GE(lines.size(), 2u) << err;
    ASSERT_LE(lines.size(), 21u) << err;

    // The address column is as wide as an address and its two blanks.
    const std::size_t width = lines[0].find("Routine") - 19 - 2;
    EXPECT_TRUE(width == 8 || width == 16) << lines[0];
    EXPECT_EQ(lines[0], "Image" + std::string(14, ' ') + "PC" + std::string(width, ' ') + "Routine" +
                            std::string(12, ' ') + "Line" + std::string(8, ' ') + "Source" + std::string(13, ' '));
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const std::string& l = lines[i];
      SCOPED_TRACE(l);
      ASSERT_EQ(l.size(), 19 + width + 2 + 17 + 2 + 10 + 2 + 7);
      EXPECT_EQ(l.substr(17, 2), "  ");
      EXPECT_TRUE(all_hex(l.substr(19, width)));
      EXPECT_EQ(l.substr(19 + width), "  Unknown               Unknown  Unknown");
    }
  });
}

// The long form reads the words above each return address, and reads them
// at a failure of every kind, also past the outermost frames.
TEST_F(traceback_run, TheLongFormAtAFailureOfEachStatementShowsTheWordsAboveTheReturnAddresses) {
  each_failure(true, [](const std::string& err) {
    const std::size_t dump = err.find("\r\n\r\nTraceback symbolic or hex stack dump follows:\r\n");
    ASSERT_NE(dump, std::string::npos) << err;
    std::vector<std::string> lines;
    ASSERT_TRUE(split_lines(err.substr(dump + 2), &lines)) << err;
    std::size_t width = 0, addresses = 0, words = 0, nonzero_words = 0;
    for (const std::string& l : lines) {
      std::string digits;
      if (l.rfind("  Addr", 0) == 0) {
        const std::size_t at = l.find("Offset: ") + 8;
        digits = l.substr(at, l.find(' ', at) - at);
        ++addresses;
      } else if (l.rfind("  Params[", 0) == 0) {
        digits = l.substr(16);
        ++words;
        if (digits.find_first_not_of('0') != std::string::npos) ++nonzero_words;
      } else {
        continue;
      }
      SCOPED_TRACE(l);
      if (width == 0) width = digits.size();
      EXPECT_TRUE(all_hex(digits));
      EXPECT_EQ(digits.size(), width);
    }
    EXPECT_TRUE(width == 8 || width == 16) << err;
    EXPECT_GE(addresses, 8u) << err;
    EXPECT_EQ(words, addresses) << err;
    // The POSIX walk reads them itself; on Windows they are what the
    // system's walk reports, which may be none (Wine's 64-bit walk).
    if (!e2e::program_is_windows()) {
      EXPECT_GT(nonzero_words, 0u) << err;
    }
  });
}

}  // namespace

// The frames of the program's own code are named by its file, whose name
// the traceback asks of the system only when it is made: at a failure, the
// walk starts in the program; at a fault (POSIX: a fault signal at the
// first prompt, which lands in the C library's read), the program's frames
// follow those of the library.
TEST_F(traceback_run, TheProgramsOwnFramesAreNamedByItsFile) {
  const std::string command = e2e::program_command().back();
  std::string file = command.substr(command.find_last_of("/\\") + 1);
  if (e2e::program_is_windows() && file.find('.') == std::string::npos) file += ".exe";
  const std::string image = (file.substr(0, 17) + std::string(17, ' ')).substr(0, 17) + "  ";
  // The frame lines of the short form, after its heading.
  auto frames = [](const std::string& err) {
    std::vector<std::string> lines;
    const std::size_t heading = err.find("Image ");
    if (heading != std::string::npos) split_lines(err.substr(heading), &lines);
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
  };
  const failure_case missing = failure_cases()[2];
  const e2e::run_result failed = run(missing, false);
  EXPECT_EQ(failed.status, 29) << failed.err;
  const std::vector<std::string> at_failure = frames(failed.err);
  ASSERT_FALSE(at_failure.empty()) << failed.err;
  EXPECT_EQ(at_failure.front().substr(0, 19), image) << failed.err;
  if (e2e::program_is_windows()) return;

  e2e::run_options o;
  o.cwd = dir;
  o.unset = {"FOR_DISABLE_STACK_TRACE", "FORT0", "FOR_DIAGNOSTIC_LOG_FILE", "FOR_ACCEPT", "FOR_TYPE",
             "FOR_ENABLE_VERBOSE_STACK_TRACE", "FOR_DISABLE_DIAGNOSTIC_DISPLAY"};
  const e2e::run_result faulted = e2e::run_on_terminal(o, {{" THE INPUT FILE NAME\r\n", "", SIGSEGV}});
  EXPECT_EQ(faulted.status, 157) << faulted.err;
  bool named = false;
  for (const std::string& l : frames(faulted.err)) named = named || l.rfind(image, 0) == 0;
  EXPECT_TRUE(named) << faulted.err;
}
