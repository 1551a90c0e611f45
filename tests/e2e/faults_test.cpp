// End to end, under faults from outside the program: a device that fills up
// while rows are written, a count that promises far more points than the
// file holds, a title line of 100 MB, binary garbage as the input file, the
// standard streams closed before the start, and a read-only file system
// under the output file. What must survive every one of them: the input
// file never changes, an output file keeps what it had until the first
// record is written and then holds whole records only, and the run ends
// with its diagnostic, never by a signal or a hang.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/resource.h>
#if defined(__linux__)
#include <sys/mount.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/example_run.h"
#include "e2e/runner.h"

namespace {

const char prompts[] = " THE INPUT FILE NAME\r\n THE OUTPUT FILE NAME\r\n";
constexpr std::size_t count_record = 35;  // 33 columns and CR LF
constexpr std::size_t header_record = 48;
constexpr std::size_t row_record = 46;

std::string severe(int number, const std::string& text, int unit, const std::string& name) {
  return "forrtl: severe (" + std::to_string(number) + "): " + text + ", unit " +
         std::to_string(unit) + ", file " + name + "\r\r\n";
}

std::string count_line(long n) {
  std::string digits = std::to_string(n);
  return std::string(55, ' ') + std::string(11 - digits.size(), ' ') + digits + "\n";
}

// An input file of n points: energy i, cross section 2, error 1.
std::string points_file(long n) {
  auto table = [n](const char* second) {
    std::string t;
    for (long i = 1; i <= n; ++i) {
      std::string e = std::to_string(i) + ".0E+00";
      t += std::string(11 - e.size(), ' ') + e + second;
      if (i % 3 == 0 || i == n) t += "\n";
    }
    return n > 0 ? t : "\n";
  };
  return "title\n" + count_line(n) + "interpolation\n" + table(" 2.0000E+00") + "skipped\n" +
         table(" 1.0000E+00");
}

struct faults : ::testing::Test {
  std::string dir;
  std::string mounted;  // a file system mounted by the test, taken down after it

  void SetUp() override {
    if (e2e::program_is_windows()) GTEST_SKIP() << "file systems and descriptors of the POSIX build";
    dir = e2e::make_temp_dir();
    put("in.dat", example());
    put("names.txt", "in.dat\nout.dat\n");
  }
  void TearDown() override {
#if defined(__linux__)
    if (!mounted.empty()) umount2(mounted.c_str(), MNT_DETACH);
#endif
  }

  static std::string example() { return e2e::example_input(); }
  static std::string example_table() { return e2e::example_table(); }
  std::string path(const std::string& name) const { return dir + "/" + name; }
  void put(const std::string& name, const std::string& bytes) const { e2e::write_file(path(name), bytes); }
  std::string get(const std::string& name) const { return e2e::read_file(path(name)); }

  // Names from the names file, one diagnostic line without traceback.
  e2e::run_options options() const {
    e2e::run_options o;
    o.cwd = dir;
    o.env = {{"FOR_ACCEPT", "names.txt"}, {"FOR_DISABLE_STACK_TRACE", "1"}};
    o.unset = {"FOR_TYPE", "FORT0", "FOR_DIAGNOSTIC_LOG_FILE"};
    return o;
  }

  // A tmpfs at dir/name; false (and the reason) when this sandbox allows none.
  // The small file systems are Linux's tmpfs: elsewhere these tests skip.
#if defined(__linux__)
  bool mount_tmpfs(const std::string& name, const char* data, std::string* why) {
    const std::string at = path(name);
    mkdir(at.c_str(), 0755);
    if (mount("tmpfs", at.c_str(), "tmpfs", 0, data) != 0) {
      *why = "cannot mount a tmpfs here: " + std::string(std::strerror(errno));
      return false;
    }
    mounted = at;
    return true;
  }
  bool remount_read_only(std::string* why) {
    if (mount("tmpfs", mounted.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      *why = "cannot remount read-only: " + std::string(std::strerror(errno));
      return false;
    }
    return true;
  }
#else
  static constexpr const char* linux_only = "mounts a tmpfs: runs on Linux only";
  bool mount_tmpfs(const std::string&, const char*, std::string* why) {
    *why = linux_only;
    return false;
  }
  bool remount_read_only(std::string* why) {
    *why = linux_only;
    return false;
  }
#endif
};

void expect_ended_by_itself(const e2e::run_result& r) {
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.signal, 0);
}

TEST_F(faults, ADeviceThatFillsUpKeepsTheRowsWrittenBeforeIt) {
  std::string why;
  if (!mount_tmpfs("small", "size=16k", &why)) GTEST_SKIP() << why;
  put("names.txt", "in.dat\nsmall/out.dat\n");
  put("in.dat", points_file(1000));  // 46 kB of rows, three times the room
  auto r = e2e::run_program(options());
  expect_ended_by_itself(r);
  EXPECT_EQ(r.status, 38);
  EXPECT_EQ(r.err, "forrtl: No space left on device\r\r\n" +
                       severe(38, "error during write", 2, path("small/out.dat")));

  // A prefix of the full table made of whole records: the count, the
  // header and every row before the one that did not fit.
  put("names.txt", "in.dat\nfull.dat\n");
  ASSERT_EQ(e2e::run_program(options()).status, 0);
  const std::string full = get("full.dat");
  const std::string kept = get("small/out.dat");
  ASSERT_GT(kept.size(), count_record + header_record + row_record);
  EXPECT_LT(kept.size(), full.size());
  EXPECT_EQ(full.compare(0, kept.size(), kept), 0);
  EXPECT_EQ((kept.size() - count_record - header_record) % row_record, 0u)
      << "the file ends inside a row: " << kept.size() << " bytes";
  EXPECT_EQ(get("in.dat"), points_file(1000));
}

TEST_F(faults, ACountOfTwoThousandMillionWithThreePointsCostsThreePoints) {
  // The largest child so far is the yardstick: a normal run first.
  ASSERT_EQ(e2e::run_program(options()).status, 0);
  rusage before{};
  getrusage(RUSAGE_CHILDREN, &before);

  const std::string three = " 1.0000E+06 2.5000E+00 2.0000E+06 3.0000E+00 3.0000E+06 4.5000E+00\n";
  put("in.dat", "title\n" + count_line(2147483647) + "interpolation\n" + three);
  put("out.dat", "old contents\n");
  auto r = e2e::run_program(options());
  expect_ended_by_itself(r);
  EXPECT_EQ(r.status, 24);
  EXPECT_EQ(r.err, severe(24, "end-of-file during read", 1, path("in.dat")));
  EXPECT_EQ(get("out.dat"), "old contents\n");

  rusage after{};
  getrusage(RUSAGE_CHILDREN, &after);
  // Kilobytes: a few pages for three points, not the 32 GB the count asks for.
  EXPECT_LT(after.ru_maxrss, before.ru_maxrss + 16 * 1024);
}

TEST_F(faults, AHundredMegabyteTitleLineIsSkippedWhole) {
  const std::string input = std::string(100 << 20, 'T') + "\n" + example().substr(example().find('\n') + 1);
  put("in.dat", input);
  auto o = options();
  o.timeout_ms = 120000;
  auto r = e2e::run_program(o);
  expect_ended_by_itself(r);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(get("out.dat"), example_table());
  EXPECT_TRUE(get("in.dat") == input);
}

TEST_F(faults, BinaryGarbageEndsWithEndOfFileOrAConversionError) {
  struct row {
    unsigned seed;
    std::size_t size;
    bool after_a_valid_count;  // garbage tables behind a sound count record
  };
  const row rows[] = {{1, 1, false},    {2, 64, false},     {3, 4096, false},
                      {4, 70000, false}, {5, 300, true},    {6, 9000, true},
                      {7, 100000, true}};
  for (const row& c : rows) {
    SCOPED_TRACE("seed " + std::to_string(c.seed) + ", " + std::to_string(c.size) + " bytes");
    std::mt19937 gen(c.seed);
    std::string input = c.after_a_valid_count ? "title\n" + count_line(40) + "x\n" : "";
    for (std::size_t i = 0; i < c.size; ++i) input.push_back(static_cast<char>(gen() & 0xFF));
    put("in.dat", input);
    put("out.dat", "old contents\n");
    auto r = e2e::run_program(options());
    expect_ended_by_itself(r);
    ASSERT_TRUE(r.status == 24 || r.status == 64) << r.status << "\n" << r.err;
    EXPECT_EQ(r.err, r.status == 24 ? severe(24, "end-of-file during read", 1, path("in.dat"))
                                    : severe(64, "input conversion error", 1, path("in.dat")));
    EXPECT_EQ(get("out.dat"), "old contents\n");
    EXPECT_TRUE(get("in.dat") == input);
  }
}

// Closed standard streams: the files that the program opens take other
// descriptors, so prompts, names and diagnostics never land in a data
// file, and a failure after both files are open still leaves both as they
// were.
TEST_F(faults, ClosedStandardStreamsNeverLendTheirDescriptorsToFiles) {
  const std::string bad_count = "title\n" + std::string(55, ' ') + "    12x    \n";
  struct row {
    bool in, out, err;
    bool failing;  // the count record does not convert
    const char* why;
  };
  const row rows[] = {
      {true, false, false, false, "standard input closed, names from FOR_ACCEPT"},
      {false, true, false, false, "standard output closed, prompts to FOR_TYPE"},
      {false, false, true, true, "error stream closed, a conversion error"},
      {true, true, true, false, "all three closed, a normal run"},
      {true, true, true, true, "all three closed, a conversion error"},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.why);
    const std::string input = c.failing ? bad_count : example();
    put("in.dat", input);
    put("out.dat", "old contents\n");
    put("prompts.txt", "");
    auto o = options();
    o.close_stdin = c.in;
    o.close_stdout = c.out;
    o.close_stderr = c.err;
    if (c.out) o.env.push_back({"FOR_TYPE", "prompts.txt"});
    auto r = e2e::run_program(o);
    expect_ended_by_itself(r);
    EXPECT_EQ(r.status, c.failing ? 64 : 0) << r.err;
    EXPECT_EQ(c.out ? get("prompts.txt") : r.out, prompts);
    if (!c.err) {
      EXPECT_EQ(r.err, c.failing ? severe(64, "input conversion error", 1, path("in.dat")) : "");
    }
    EXPECT_TRUE(get("in.dat") == input);
    EXPECT_EQ(get("out.dat"), c.failing ? "old contents\n" : example_table());
    EXPECT_EQ(get("names.txt"), "in.dat\nout.dat\n");
  }
}

TEST_F(faults, ClosedStandardOutputWithoutATerminalIsNoSuchDevice) {
  int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
  if (tty >= 0) {
    close(tty);
    GTEST_SKIP() << "a terminal is at hand: the console is opened there instead";
  }
  auto o = options();
  o.unset.push_back("FOR_ACCEPT");
  o.input = "in.dat\nout.dat\n";
  o.close_stdout = true;
  auto r = e2e::run_program(o);
  expect_ended_by_itself(r);
  EXPECT_EQ(r.status, 42);
  EXPECT_EQ(r.err, severe(42, "no such device", -2, "CONOUT$"));
  EXPECT_FALSE(e2e::file_exists(path("out.dat")));
  EXPECT_EQ(get("in.dat"), example());
}

TEST_F(faults, ClosedStandardInputWithoutATerminalIsNoSuchDevice) {
  int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
  if (tty >= 0) {
    close(tty);
    GTEST_SKIP() << "a terminal is at hand: the console is opened there instead";
  }
  if (e2e::program_is_windows()) GTEST_SKIP() << "the terminal fallback is the POSIX program's";
  auto o = options();
  o.env = {{"FOR_DISABLE_STACK_TRACE", "1"}};
  o.unset.push_back("FOR_ACCEPT");
  o.close_stdin = true;
  auto r = e2e::run_program(o);
  expect_ended_by_itself(r);
  EXPECT_EQ(r.status, 42);
  EXPECT_EQ(r.out, " THE INPUT FILE NAME\r\n");
  EXPECT_EQ(r.err, severe(42, "no such device", -3, "CONIN$"));
  EXPECT_FALSE(e2e::file_exists(path("out.dat")));
}

// A fault while the faulting thread holds the allocator's lock: the report
// is made without the heap, so it is written and the run ends with the
// message id instead of waiting for that lock for ever. The fault struck
// inside a library, whose state cannot be trusted, so the stack is not
// walked. A fault signal from outside that lands on the console-event
// thread is the main thread's, and reported as such.
TEST_F(faults, AFaultInsideTheAllocatorIsStillReported) {
  const std::string line = "forrtl: severe (157): Program Exception - access violation\r\r\n";
  for (bool traceback_disabled : {true, false}) {
    SCOPED_TRACE(traceback_disabled ? "traceback disabled" : "traceback asked for");
    auto o = options();
    if (!traceback_disabled) o.unset.push_back("FOR_DISABLE_STACK_TRACE");
    // The block buffer of the first file the run opens.
    if (!e2e::preload_host_behaviours(o, "fault_at_size=8192"))
      GTEST_SKIP() << "no library to preload in this build";
    o.timeout_ms = 5000;
    auto r = e2e::run_program(o);
    expect_ended_by_itself(r);
    EXPECT_EQ(r.status, 157);
    EXPECT_EQ(r.err, line);
  }
}

// A stack overflow is told from a stray access both where the stack
// pointer shows it (a runaway recursion) and where only the stack's limit
// does (a store far below the stack pointer, just beyond the limit); its
// report is made on a stack of its own. It struck inside a library, so the
// stack is not walked. Where the stack ends the program learns from the
// system's map of its memory (/proc on Linux); a program built with the
// portable branches has no such map and tells the far case from the stack
// pointer alone, which it cannot.
TEST_F(faults, AStackOverflowIsReportedAsSuch) {
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    GTEST_SKIP() << "the stack has no limit here";
  const bool knows_stack_end =
      e2e::read_file(e2e::program_command().back()).find("/proc/self/maps") != std::string::npos;
  for (const char* how : {"deep", "far"}) {
    if (std::string(how) == "far" && !knows_stack_end) continue;
    SCOPED_TRACE(how);
    auto o = options();
    o.unset.push_back("FOR_DISABLE_STACK_TRACE");
    if (!e2e::preload_host_behaviours(o, std::string("stack_overflow=") + how))
      GTEST_SKIP() << "no library to preload in this build";
    o.timeout_ms = 5000;
    auto r = e2e::run_program(o);
    expect_ended_by_itself(r);
    EXPECT_EQ(r.status, 170);
    EXPECT_EQ(r.err, "forrtl: severe (170): Program Exception - stack overflow\r\r\n");
  }
}

// Root is not stopped by file modes; a read-only file system stops anyone.
// The write-protected refusal is tried again read-only: a new file cannot
// be made at all (error 9), an existing one opens and its first WRITE is
// refused (error 47), and either way nothing there changes.
TEST_F(faults, AReadOnlyFileSystemUnderTheOutputFile) {
  std::string why;
  if (!mount_tmpfs("ro", "size=64k", &why)) GTEST_SKIP() << why;
  put("ro/old.dat", "old contents\n");
  if (!remount_read_only(&why)) GTEST_SKIP() << why;
  struct row {
    const char* name;
    int status;
    std::string err;
  };
  const row rows[] = {
      {"ro/new.dat", 9, severe(9, "permission to access file denied", 2, path("ro/new.dat"))},
      {"ro/old.dat", 47, severe(47, "write to READONLY file", 2, path("ro/old.dat"))},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    put("names.txt", std::string("in.dat\n") + c.name + "\n");
    auto r = e2e::run_program(options());
    expect_ended_by_itself(r);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, prompts);
  }
  EXPECT_FALSE(e2e::file_exists(path("ro/new.dat")));
  EXPECT_EQ(get("ro/old.dat"), "old contents\n");
  EXPECT_EQ(get("in.dat"), example());
}

}  // namespace

// A signal that interrupts a call before it has done anything is no failure
// of the file: an interrupted read is made again, and an interrupted close
// has still released the descriptor. The run is a normal one.
TEST_F(faults, InterruptedReadsAndClosesAreNoFailures) {
  for (const char* fault : {"read_eintr", "close_eintr", "read_eintr,close_eintr"}) {
    SCOPED_TRACE(fault);
    put("out.dat", "old contents\n");
    auto o = options();
    o.input = "";
    if (!e2e::preload_host_behaviours(o, fault)) GTEST_SKIP() << "no preloaded library in this build";
    auto r = e2e::run_program(o);
    expect_ended_by_itself(r);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, prompts);
    EXPECT_EQ(get("out.dat"), example_table());
  }
}

// One ending per run. A close that fails while a failed run is already
// ending (here after an input conversion error) is no second ending: no line
// of its own, the status stays that of the first failure. After a run that
// went well, the first failing close (that of the names file, unit -3) is
// the run's failure, and its line names the file that the unit had.
TEST_F(faults, AFailingCloseAtTheEndIsReportedOnlyWhenTheRunWentWell) {
  struct row {
    const char* input;
    std::string err;
    int status;
  };
  const std::string bad_count = "title\n" + std::string(55, ' ') + "       x10\nrest\n";
  for (const row& c : {row{bad_count.c_str(), severe(64, "input conversion error", 1, path("in.dat")), 64},
                       row{nullptr, severe(28, "CLOSE error", -3, path("names.txt")), 28}}) {
    SCOPED_TRACE(c.status);
    put("in.dat", c.input ? c.input : example());
    auto o = options();
    if (!e2e::preload_host_behaviours(o, "close_eio")) GTEST_SKIP() << "no preloaded library in this build";
    auto r = e2e::run_program(o);
    expect_ended_by_itself(r);
    EXPECT_EQ(r.status, c.status);
    const std::string system_line = c.status == 28 ? "forrtl: Input/output error\r\r\n" : "";
    EXPECT_EQ(r.err, system_line + c.err);
  }
}
