// End to end: how typed names become the files and devices that units 1 and
// 2 connect to, and how the console units take files from FOR_ACCEPT and
// FOR_TYPE: trimming, absolute names in diagnostics, the failures of an open
// and their numbers, the share mode between units and between two copies of
// the program, read-only files, when an existing output file is cut (and
// when never: a file whose kind cannot be learnt is refused, standard
// output opened for appending is not cut), the device names, and files
// never taking over a closed standard stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#if defined(__linux__)
#include <linux/fs.h>
#endif
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "e2e/example_run.h"
#include "e2e/runner.h"

namespace {

using namespace std::string_literals;

const std::string prompts = " THE INPUT FILE NAME\r\n THE OUTPUT FILE NAME\r\n";
const std::string sharing_text =
    "forrtl: The process cannot access the file because it is being used by another process."
    "\r\r\n";

using e2e::example_input;
using e2e::example_table;

std::string severe(int number, const std::string& text, int unit, const std::string& name) {
  return "forrtl: severe (" + std::to_string(number) + "): " + text + ", unit " +
         std::to_string(unit) + ", file " + name + "\r\r\n";
}

// A directory of its own with the example as in.dat; runs the program there
// with the given lines on standard input and one-line diagnostics.
struct unit_dir {
  std::string dir = e2e::make_temp_dir();
  unit_dir() { put("in.dat", example_input()); }

  std::string path(const std::string& name) const { return dir + "/" + name; }
  void put(const std::string& name, const std::string& bytes) const {
    e2e::write_file(path(name), bytes);
  }
  std::string get(const std::string& name) const { return e2e::read_file(path(name)); }

  // An absolute name as the program shows it.
  std::string shown(const std::string& name) const {
    std::string s = path(name);
    if (!e2e::program_is_windows()) return s;
    std::replace(s.begin(), s.end(), '/', '\\');
    return "Z:" + s;
  }

  e2e::run_options options(const std::string& stdin_bytes) const {
    e2e::run_options o;
    o.cwd = dir;
    o.input = stdin_bytes;
    o.env = {{"FOR_DISABLE_STACK_TRACE", "1"}};
    o.unset = {"FOR_ACCEPT", "FOR_TYPE", "FORT0", "FOR_DIAGNOSTIC_LOG_FILE"};
    return o;
  }
  e2e::run_result run(const std::string& in, const std::string& out) const {
    return e2e::run_program(options(in + "\n" + out + "\n"));
  }
};

// On Windows the system's texts are its own.
void expect_system_text_then(const std::string& err, const std::string& diagnostic) {
  if (!e2e::program_is_windows()) {
    EXPECT_EQ(err, sharing_text + diagnostic);
    return;
  }
  EXPECT_EQ(err.rfind("forrtl: ", 0), 0u) << err;
  ASSERT_GE(err.size(), diagnostic.size());
  EXPECT_EQ(err.substr(err.size() - diagnostic.size()), diagnostic);
}

TEST(TypedNames, BlanksAroundANameAndFoldedPathsOpenTheNamedFile) {
  struct row {
    std::string in_typed, in_file, out_typed, out_file;
  };
  const row rows[] = {
      {"   in.dat", "in.dat", "out.dat    ", "out.dat"},
      {"in.dat" + std::string(74, ' '), "in.dat", "  out.dat  ", "out.dat"},
      {"  my in.dat ", "my in.dat", "my  out.dat", "my  out.dat"},
      // Folded before it is opened: the folded-away directory need not exist.
      {"./in.dat", "in.dat", "no-such-dir/../out.dat", "out.dat"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.in_typed + "|" + r.out_typed);
    unit_dir d;
    d.put(r.in_file, example_input());
    auto res = d.run(r.in_typed, r.out_typed);
    EXPECT_TRUE(e2e::wrote_the_example_table(res, d.path(r.out_file)));
    EXPECT_EQ(res.out, prompts);
  }
}

// A ".." after a symbolic link leads where the system takes it, from the
// link's target; the absolute name keeps it so that it names that file.
TEST(TypedNames, AParentStepAfterALinkLeadsFromTheLinksTarget) {
  if (e2e::program_is_windows()) GTEST_SKIP() << "Windows folds names by their text";
  unit_dir d;
  ASSERT_EQ(mkdir(d.path("real").c_str(), 0777), 0);
  ASSERT_EQ(mkdir(d.path("real/sub").c_str(), 0777), 0);
  ASSERT_EQ(symlink("real/sub", d.path("link").c_str()), 0);
  d.put("real/in.dat", example_input());
  ASSERT_EQ(unlink(d.path("in.dat").c_str()), 0);
  auto res = d.run("link/../in.dat", "link/../out.dat");
  EXPECT_TRUE(e2e::wrote_the_example_table(res, d.path("real/out.dat")));
  EXPECT_FALSE(e2e::file_exists(d.path("out.dat")));

  res = d.run("link/../missing.dat", "out.dat");
  EXPECT_EQ(res.status, 29);
  EXPECT_EQ(res.err, severe(29, "file not found", 1, d.shown("link/../missing.dat")));
}

TEST(OpenFailures, NumberUnitAndResolvedNameOfEachRefusal) {
  const std::string long_name(300, 'q');
  const std::string long_component(256, 'y');
  struct row {
    std::string in_typed, out_typed;
    std::vector<std::pair<std::string, std::string>> env;
    int number;
    std::string text;
    int unit;
    std::string name;  // relative to the directory, shown absolute
    bool absolute;     // false: shown as given
    bool posix_only;
  };
  const std::string not_found = "file not found";
  const std::string denied = "permission to access file denied";
  const std::string bad_name = "file name specification error";
  const row rows[] = {
      {"missing.dat", "out.dat", {}, 29, not_found, 1, "missing.dat", true, false},
      {" sub/../missing.dat", "out.dat", {}, 29, not_found, 1, "missing.dat", true, false},
      {"in.dat", "no-dir/out.dat", {}, 29, not_found, 2, "no-dir/out.dat", true, false},
      {"sub", "out.dat", {}, 9, denied, 1, "sub", true, false},
      {"in.dat", "sub", {}, 9, denied, 2, "sub", true, false},
      // An all-blank name is the empty name, not a default one.
      {std::string(80, ' '), "out.dat", {}, 29, not_found, 1, "", false, false},
      {"in.dat", "     ", {}, 29, not_found, 2, "", false, false},
      {"", "", {{"FOR_ACCEPT", "no-names.txt"}}, 29, not_found, -3, "no-names.txt", true, false},
      // Names the platform cannot take.
      {"in\0.dat"s, "out.dat", {}, 43, bad_name, 1, "in", false, true},
      {"", "", {{"FOR_TYPE", long_name}}, 43, bad_name, -2, long_name.substr(0, 256), false, false},
      {"", "", {{"FOR_ACCEPT", long_name}}, 43, bad_name, -3, long_name.substr(0, 256), false,
       false},
      // A component longer than the file system takes: a name error here;
      // Windows answers with an error of its own.
      {"", "", {{"FOR_TYPE", long_component}}, 43, bad_name, -2, long_component, false, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.in_typed + "|" + r.out_typed + "|" + std::to_string(r.number));
    if (r.posix_only && e2e::program_is_windows()) continue;
    unit_dir d;
    ASSERT_EQ(mkdir(d.path("sub").c_str(), 0777), 0);
    auto o = d.options(r.in_typed + "\n" + r.out_typed + "\n");
    for (const auto& e : r.env) o.env.push_back(e);
    auto res = e2e::run_program(o);
    EXPECT_EQ(res.status, r.number);
    EXPECT_EQ(res.err, severe(r.number, r.text, r.unit, r.absolute ? d.shown(r.name) : r.name));
    EXPECT_FALSE(e2e::file_exists(d.path("out.dat")));
  }
}

// Also on a file system without record locks: within one process the
// units are told apart by the file itself, not by the locks.
TEST(ShareMode, TheInputFileCannotBeOpenedAgainUnderAnyName) {
  for (bool without_locks : {false, true}) {
    for (const std::string out : {"in.dat", " ./in.dat", "link.dat", "hard.dat"}) {
      SCOPED_TRACE(out + (without_locks ? " without locks" : ""));
      unit_dir d;
      ASSERT_EQ(symlink("in.dat", d.path("link.dat").c_str()), 0);
      ASSERT_EQ(link(d.path("in.dat").c_str(), d.path("hard.dat").c_str()), 0);
      auto o = d.options("in.dat\n" + out + "\n");
      if (without_locks && !e2e::preload_host_behaviours(o, "nolock")) continue;
      auto res = e2e::run_program(o);
      EXPECT_EQ(res.status, 30);
      EXPECT_EQ(res.out, prompts);
      const std::string typed = out.substr(out.find_first_not_of(' '));
      const std::string resolved = typed.rfind("./", 0) == 0 ? typed.substr(2) : typed;
      expect_system_text_then(res.err, severe(30, "open failure", 2, d.shown(resolved)));
      EXPECT_EQ(d.get("in.dat"), example_input());
    }
  }
}

// A copy of the program that reads its input from standard input (CON) and
// holds out.dat as unit 2 while it waits there for more.
struct holding_copy {
  pid_t pid = -1;
  int input = -1;  // the write end of its standard input

  explicit holding_copy(const unit_dir& d) {
    int p[2];
    if (pipe(p) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(p[0], 0);
      int log = open(d.path("holder.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      dup2(log, 1);
      dup2(log, 2);
      for (int fd : {p[0], p[1], log}) close(fd);
      if (chdir(d.dir.c_str()) != 0) _exit(127);
      setenv("FOR_DISABLE_STACK_TRACE", "1", 1);
      std::vector<std::string> cmd = e2e::program_command();
      std::vector<char*> argv;
      for (auto& w : cmd) argv.push_back(w.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(p[0]);
    input = p[1];
  }

  // Sends the names and the first record of the data, and waits until the
  // copy has taken all of it: it has then opened unit 2.
  bool hold(const std::string& bytes) {
    signal(SIGPIPE, SIG_IGN);
    if (write(input, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return false;
    for (int waited = 0; waited < 20000; ++waited) {
      int left = 0;
      if (ioctl(input, FIONREAD, &left) != 0) return false;
      if (left == 0) return true;
      usleep(1000);
    }
    return false;
  }

  // Ends its input; it stops at end of file.
  int finish() {
    close(input);
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
};

TEST(ShareMode, ASecondCopyOfTheProgramCannotOpenAHeldOutputFile) {
  unit_dir d;
  holding_copy first(d);
  ASSERT_GT(first.pid, 0);
  ASSERT_TRUE(first.hold("CON\nout.dat\ntitle line\n"));
  auto second = d.run("in.dat", "out.dat");
  EXPECT_EQ(first.finish(), 24);
  EXPECT_EQ(second.status, 30);
  expect_system_text_then(second.err, severe(30, "open failure", 2, d.shown("out.dat")));
  EXPECT_EQ(d.get("out.dat"), "");
}

TEST(ReadOnlyFiles, AReadOnlyOutputFileOpensAndItsFirstWriteFails) {
  unit_dir d;
  d.put("out.dat", "old contents\n");
  ASSERT_EQ(chmod(d.path("out.dat").c_str(), 0444), 0);
  auto res = d.run("in.dat", "out.dat");
  EXPECT_EQ(res.status, 47);
  EXPECT_EQ(res.out, prompts);
  EXPECT_EQ(res.err, severe(47, "write to READONLY file", 2, d.shown("out.dat")));
  EXPECT_EQ(d.get("out.dat"), "old contents\n");
}

// Both opens fall back to reading, and two connections that only read
// share the file as the share mode lets them: the OPEN of unit 2 succeeds
// and its first WRITE is refused, under any name of the file, also where
// the file system has no locks.
TEST(ReadOnlyFiles, TheSameReadOnlyFileAsInputAndOutputOpensAndItsFirstWriteFails) {
  for (bool without_locks : {false, true}) {
    for (const std::string out : {"in.dat", "link.dat", "hard.dat"}) {
      SCOPED_TRACE(out + (without_locks ? " without locks" : ""));
      unit_dir d;
      ASSERT_EQ(symlink("in.dat", d.path("link.dat").c_str()), 0);
      ASSERT_EQ(link(d.path("in.dat").c_str(), d.path("hard.dat").c_str()), 0);
      ASSERT_EQ(chmod(d.path("in.dat").c_str(), 0444), 0);
      auto o = d.options("in.dat\n" + out + "\n");
      if (without_locks && !e2e::preload_host_behaviours(o, "nolock")) continue;
      auto res = e2e::run_program(o);
      EXPECT_EQ(res.status, 47);
      EXPECT_EQ(res.out, prompts);
      EXPECT_EQ(res.err, severe(47, "write to READONLY file", 2, d.shown(out)));
      EXPECT_EQ(d.get("in.dat"), example_input());
    }
  }
}

TEST(ReadOnlyFiles, AReadOnlyInputFileIsReadNormally) {
  unit_dir d;
  ASSERT_EQ(chmod(d.path("in.dat").c_str(), 0444), 0);
  auto res = d.run("in.dat", "out.dat");
  EXPECT_TRUE(e2e::wrote_the_example_table(res, d.path("out.dat")));
}

TEST(Truncation, AnExistingLongerOutputFileEndsAfterTheLastRecord) {
  unit_dir d;
  d.put("out.dat", std::string(100000, 'z'));
  auto res = d.run("in.dat", "out.dat");
  EXPECT_TRUE(e2e::wrote_the_example_table(res, d.path("out.dat")));
}

TEST(Truncation, AnOutputFileIsLeftAsItWasWhenTheRunFailsBeforeItsFirstRecord) {
  struct row {
    std::string input;
    int status;
  };
  const std::string count_not_a_number =
      "title\n" + std::string(55, ' ') + "        abc\ninterpolation\n";
  for (const row& r : {row{"", 24}, row{count_not_a_number, 64}}) {
    for (bool existing : {true, false}) {
      SCOPED_TRACE(std::to_string(r.status) + (existing ? " existing" : " new"));
      unit_dir d;
      d.put("in.dat", r.input);
      if (existing) d.put("out.dat", "old contents\r\nkept\r\n");
      auto res = d.run("in.dat", "out.dat");
      EXPECT_EQ(res.status, r.status);
      EXPECT_EQ(d.get("out.dat"), existing ? "old contents\r\nkept\r\n" : "");
      EXPECT_TRUE(e2e::file_exists(d.path("out.dat")));
    }
  }
}

// The old contents go before the first record comes: when they cannot be
// cut, the file stays as it was, never the count record over the old tail.
TEST(Truncation, AFailingCutLeavesTheOldFileWhole) {
  unit_dir d;
  std::string old_table;
  for (int row = 0; row < 20; ++row) old_table += " an older table, longer than the new one\r\n";
  d.put("out.dat", old_table);
  auto o = d.options("in.dat\nout.dat\n");
  if (!e2e::preload_host_behaviours(o, "ftruncate_eio")) GTEST_SKIP() << "no preloaded library";
  auto res = e2e::run_program(o);
  EXPECT_EQ(res.status, 38);
  EXPECT_EQ(res.err, "forrtl: Input/output error\r\r\n" +
                         severe(38, "error during write", 2, d.shown("out.dat")));
  EXPECT_EQ(d.get("out.dat"), old_table);
}

// A file that holds nothing yet, new or left empty, ends where its first
// record goes already: there is nothing to cut, so a system that would
// refuse the cut takes a good run.
TEST(Truncation, AnEmptyFileNeedsNoCut) {
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "existing, empty" : "new");
    unit_dir d;
    if (existing) d.put("out.dat", "");
    auto o = d.options("in.dat\nout.dat\n");
    if (!e2e::preload_host_behaviours(o, "ftruncate_eio")) GTEST_SKIP() << "no preloaded library";
    auto res = e2e::run_program(o);
    EXPECT_TRUE(e2e::wrote_the_example_table(res, d.path("out.dat")));
  }
}

// A file made append-only (chattr +a) for as long as it lives: where the
// privilege or the file system is lacking, `set` stays false.
struct append_only_file {
  int fd;
  bool set = false;
  explicit append_only_file(const std::string& path) : fd(open(path.c_str(), O_RDONLY)) {
#if defined(__linux__)
    int flags = 0;
    if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_APPEND_FL;
      set = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
#endif
  }
  // Taken back, or the file could not be removed after the test.
  ~append_only_file() {
#if defined(__linux__)
    int flags = 0;
    if (set && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_APPEND_FL;
      ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
#endif
    if (fd >= 0) close(fd);
  }
};

// Standard output appended to a file (>>) is a disk file whose records go
// to its end: the prompts follow what it held, and nothing of it is cut,
// so that a log the system lets no one cut (append-only) takes a good run.
TEST(Truncation, StandardOutputAppendedToAFileKeepsWhatItHeld) {
  for (bool append_only : {false, true}) {
    SCOPED_TRACE(append_only ? "append-only" : "plain");
    unit_dir d;
    d.put("log.txt", "an earlier line\n");
    append_only_file guard(append_only ? d.path("log.txt") : "");
    if (append_only && !guard.set) continue;  // no append-only files here
    auto o = d.options("in.dat\nout.dat\n");
    o.stdout_file = d.path("log.txt");
    o.stdout_append = true;
    auto res = e2e::run_program(o);
    EXPECT_TRUE(e2e::wrote_the_example_table(res, d.path("out.dat")));
    EXPECT_EQ(d.get("log.txt"), "an earlier line\n" + prompts);
  }
}

// What a connection is decides what its first record does to the file;
// one whose kind the system cannot tell (fstat fails) is refused with the
// system's text before anything is written: an existing output file stays
// whole rather than holding the new table over its old tail, and standard
// output gets no prompt.
TEST(Truncation, AConnectionWhoseKindCannotBeLearntIsRefusedBeforeAnythingIsWritten) {
  std::string old_lines;
  for (int line = 0; line < 60; ++line) old_lines += " an old line of forty bytes, to be kept\n";
  struct row {
    std::string behaviour;
    int unit;
    std::string name;  // as shown; empty: the output file
    std::string out;
  };
  const row rows[] = {
      {"fstat_eio", 2, "", prompts},
      {"fstat_eio=1", -2, "CONOUT$", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.behaviour);
    unit_dir d;
    d.put("out.dat", old_lines);
    // The data comes through standard input, whose kind is learnt.
    auto o = d.options("CON\nout.dat\n" + example_input());
    if (!e2e::preload_host_behaviours(o, r.behaviour)) GTEST_SKIP() << "no preloaded library";
    auto res = e2e::run_program(o);
    EXPECT_EQ(res.status, 30);
    EXPECT_EQ(res.out, r.out);
    EXPECT_EQ(res.err, "forrtl: Input/output error\r\r\n" +
                           severe(30, "open failure", r.unit,
                                  r.name.empty() ? d.shown("out.dat") : r.name));
    EXPECT_EQ(d.get("out.dat"), old_lines);
  }
}

// Standard output opened for appending (>> to a log that other programs
// append to as well) is never cut: a cut behind the first prompt would
// take away what another program appended after it.
TEST(Truncation, StandardOutputOpenedForAppendingIsNeverCut) {
  const std::string other = "a line of another program\n";
  // With CON as the output name the table goes to standard output too.
  for (const std::string out_typed : {"out.dat", "CON"}) {
    SCOPED_TRACE(out_typed);
    unit_dir d;
    d.put("log.txt", "an earlier line\n");
    auto o = d.options("in.dat\n" + out_typed + "\n");
    o.stdout_file = d.path("log.txt");
    o.stdout_append = true;
    if (!e2e::preload_host_behaviours(o, "append_between")) GTEST_SKIP() << "no preloaded library";
    auto res = e2e::run_program(o);
    EXPECT_EQ(res.status, 0) << res.err;
    // Every record written is followed by the other program's line.
    std::string records = prompts;
    if (out_typed == "CON") records += example_table();
    std::string logged = "an earlier line\n";
    for (std::size_t at = 0, lf; (lf = records.find('\n', at)) != std::string::npos; at = lf + 1)
      logged += records.substr(at, lf + 1 - at) + other;
    EXPECT_EQ(d.get("log.txt"), logged);
  }
}

TEST(DeviceNames, TheConsoleAndTheStandardStreams) {
  enum where { out_file, on_stdout, on_stderr };
  struct row {
    std::string in_typed, out_typed;
    bool data_on_stdin;  // the input file name reads from standard input
    where table;
  };
  const row rows[] = {
      {"CON", "out.dat", true, out_file},   {"con.dat", "out.dat", true, out_file},
      {"in.dat", "CON", false, on_stdout},  {"in.dat", "user", false, on_stdout},
      {"in.dat", "CONOUT$", false, on_stdout}, {"in.dat", "err", false, on_stderr},
      {"CONIN$", "con", true, on_stdout},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.in_typed + "|" + r.out_typed);
    unit_dir d;
    std::string in = r.in_typed + "\n" + r.out_typed + "\n";
    if (r.data_on_stdin) in += example_input();
    auto res = e2e::run_program(d.options(in));
    EXPECT_EQ(res.status, 0) << res.err;
    EXPECT_EQ(res.out, prompts + (r.table == on_stdout ? example_table() : ""));
    EXPECT_EQ(res.err, r.table == on_stderr ? example_table() : "");
    EXPECT_EQ(e2e::file_exists(d.path("out.dat")), r.table == out_file);
    if (r.table == out_file) {
      EXPECT_EQ(d.get("out.dat"), example_table());
    }
    // No file in the directory takes a console name.
    for (const char* name : {"CON", "con", "user", "err", "CONOUT$"})
      EXPECT_FALSE(e2e::file_exists(d.path(name))) << name;
  }
}

// The printer, serial and null names, with or without an extension. On
// Windows NUL is the null device: the table is discarded, and as the input
// it ends at the first read. Everywhere else each of these names is a file
// of that name, for the input as for the output: nothing is written to a
// printer or a serial line because of its name.
TEST(DeviceNames, PrinterSerialAndNullNamesAreFilesOutsideWindows) {
  const char* const names[] = {"PRN",  "prn.txt", "LPT1",  "lpt4", "COM1",    "com1.log",
                               "COM4", "AUX",     "aux.out", "LINE", "line", "NUL",
                               "nul",  "nul.out", "Nul.txt"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const bool null_name = name[0] == 'N' || name[0] == 'n';
    if (e2e::program_is_windows()) {
      // The other devices depend on the machine that runs the program.
      if (!null_name) continue;
      unit_dir d;
      auto res = d.run("in.dat", name);
      EXPECT_EQ(res.status, 0) << res.err;
      EXPECT_EQ(res.err, "");
      EXPECT_FALSE(e2e::file_exists(d.path(name)));
      // As the input, the device cut at its dot: end of file at once.
      const std::string typed = name;
      auto as_input = d.run(typed, "out.dat");
      EXPECT_EQ(as_input.status, 24);
      EXPECT_EQ(as_input.err, severe(24, "end-of-file during read", 1, typed.substr(0, 3)));
      continue;
    }
    unit_dir d;
    auto res = d.run("in.dat", name);
    EXPECT_EQ(res.status, 0) << res.err;
    EXPECT_EQ(d.get(name), example_table());
    // As the input: a missing file of that name is not found under its
    // absolute name, an existing one is read.
    unit_dir e;
    auto missing = e.run(name, "out.dat");
    EXPECT_EQ(missing.status, 29);
    EXPECT_EQ(missing.err, severe(29, "file not found", 1, e.shown(name)));
    e.put(name, example_input());
    auto found = e.run(name, "out.dat");
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(e.get("out.dat"), example_table());
  }
}

// A name with a directory part, or a name beginning with E, L or U with an
// extension, is no device name for relerr. On Linux it is an ordinary file.
// The Windows program hands it to the system's full-path service, which
// (under Wine, where this runs) turns a last part that is a device name,
// whatever its extension and directory, into the device: the null device
// discards the table, the console and a printer cannot be opened for the
// table. What real Windows makes of them is not checked here.
TEST(DeviceNames, NamesThatOnlyTheSystemMayTakeForDevices) {
  struct row {
    std::string typed;
    std::string device;  // as the Windows program shows it
    int windows_status;
  };
  const row rows[] = {
      {"./NUL", "", 0},          {"data/nul.txt", "", 0},
      {"data/CON", "\\\\.\\CON", 30}, {"./con.dat", "\\\\.\\con", 30},
      {"conin$.txt", "\\\\.\\conin$", 30}, {"lpt1.dat", "\\\\.\\lpt1", 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.typed);
    unit_dir d;
    ASSERT_EQ(mkdir(d.path("data").c_str(), 0755), 0);
    auto res = d.run("in.dat", r.typed);
    if (!e2e::program_is_windows()) {
      EXPECT_TRUE(e2e::wrote_the_example_table(res, d.path(r.typed)));
      continue;
    }
    EXPECT_FALSE(e2e::file_exists(d.path(r.typed)));
    if (r.device.empty()) {
      EXPECT_EQ(res.status, 0) << res.err;
      EXPECT_EQ(res.err, "");
    } else {
      // The printer depends on the machine: no device, or one that fails.
      if (r.windows_status != 0) {
        EXPECT_EQ(res.status, r.windows_status) << res.err;
      }
      EXPECT_NE(res.err.find(", unit 2, file " + r.device + "\r\r\n"), std::string::npos) << res.err;
    }
  }
}

TEST(ConsoleUnits, PromptsToFOR_TYPEAndNamesFromFOR_ACCEPT) {
  unit_dir d;
  d.put("names.txt", "in.dat\nout.dat\n");
  d.put("prompts.txt", std::string(500, 'p') + "\n");
  auto o = d.options("");
  o.env.push_back({"FOR_ACCEPT", "  names.txt  "});
  o.env.push_back({"FOR_TYPE", "prompts.txt"});
  auto res = e2e::run_program(o);
  EXPECT_TRUE(e2e::wrote_the_example_table(res, d.path("out.dat")));
  EXPECT_EQ(res.out, "");
  EXPECT_EQ(d.get("prompts.txt"), prompts);
  EXPECT_EQ(d.get("names.txt"), "in.dat\nout.dat\n");
}

// The console named in FOR_ACCEPT is the console unit that follows each
// statement: the READs of the names take standard input.
TEST(ConsoleUnits, TheConsoleNamedInFOR_ACCEPTReadsStandardInput) {
  for (const char* name : {"CON", "con", "USER", "con.dat"}) {
    SCOPED_TRACE(name);
    unit_dir d;
    auto o = d.options("in.dat\nout.dat\n");
    o.env.push_back({"FOR_ACCEPT", name});
    auto res = e2e::run_program(o);
    EXPECT_TRUE(e2e::wrote_the_example_table(res, d.path("out.dat")));
    EXPECT_EQ(res.out, prompts);
  }
}

TEST(ConsoleUnits, AnEmptyVariableNamesNoFile) {
  if (e2e::program_is_windows()) GTEST_SKIP() << "Windows has no empty variables";
  unit_dir d;
  auto o = d.options("in.dat\nout.dat\n");
  o.env.push_back({"FOR_ACCEPT", ""});
  o.env.push_back({"FOR_TYPE", ""});
  auto res = e2e::run_program(o);
  EXPECT_TRUE(e2e::wrote_the_example_table(res, d.path("out.dat")));
  EXPECT_EQ(res.out, prompts);
}

// A file opened while a standard stream is closed must not take its
// descriptor: CON would then read or write that file.
TEST(ConsoleUnits, FilesNeverTakeOverAClosedStandardStream) {
  if (e2e::program_is_windows()) GTEST_SKIP() << "descriptors are the POSIX build's concern";
  {
    unit_dir d;
    d.put("names.txt", "CON\nout.dat\n");
    auto o = d.options("");
    o.close_stdin = true;
    o.env.push_back({"FOR_ACCEPT", "names.txt"});
    auto res = e2e::run_program(o);
    EXPECT_EQ(res.status, 39);
    EXPECT_NE(res.err.find(severe(39, "error during read", 1, "CON")), std::string::npos) << res.err;
    EXPECT_EQ(d.get("out.dat"), "");
  }
  {
    unit_dir d;
    auto o = d.options("in.dat\nCON\n");
    o.close_stdout = true;
    o.env.push_back({"FOR_TYPE", "prompts.txt"});
    auto res = e2e::run_program(o);
    EXPECT_EQ(res.status, 38);
    EXPECT_NE(res.err.find(severe(38, "error during write", 2, "CON")), std::string::npos)
        << res.err;
    EXPECT_EQ(d.get("prompts.txt"), prompts);
  }
}

}  // namespace
