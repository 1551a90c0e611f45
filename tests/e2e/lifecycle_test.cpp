// End to end, on a real terminal where the behaviour depends on one: the
// console interrupts (control-C, the quit key, a hang-up) at the prompts and
// while a statement waits, a fault signal at a prompt, and a normal run that
// writes nothing after the second prompt.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e/example_run.h"
#include "e2e/runner.h"

namespace {

const char first_prompt[] = " THE INPUT FILE NAME\r\n";
const char second_prompt[] = " THE OUTPUT FILE NAME\r\n";

std::string event_line(const char* name) {
  return std::string("forrtl: error (200): program aborting due to ") + name + " event\r\r\n";
}

// An input file of n points: energies 1 to 999 over and over, cross
// section 2, error 1.
std::string points_file(long n) {
  auto table = [n](const char* second) {
    std::string t;
    for (long i = 1; i <= n; ++i) {
      std::string e = std::to_string(i % 999 + 1) + ".0E+00";
      t += std::string(11 - e.size(), ' ') + e + second;
      if (i % 3 == 0 || i == n) t += "\n";
    }
    return t;
  };
  const std::string count = std::to_string(n);
  return "title\n" + std::string(66 - count.size(), ' ') + count + "\n" + "interpolation\n" +
         table(" 2.0000E+00") + "skipped\n" + table(" 1.0000E+00");
}

struct terminal : ::testing::Test {
  std::string dir;
  void SetUp() override {
    if (e2e::program_is_windows()) GTEST_SKIP() << "console events are delivered by signals here";
    dir = e2e::make_temp_dir();
    e2e::write_file(dir + "/in.dat", e2e::example_input());
  }
  e2e::run_options options() {
    e2e::run_options o;
    o.cwd = dir;
    o.timeout_ms = 20000;
    return o;
  }
};

TEST_F(terminal, InterruptKeysAtEitherPromptAbortWithTheEventNumber) {
  struct row {
    const char* key;
    const char* name;
    int status;
  };
  for (row c : {row{"\x03", "control-C", 0}, row{"\x1c", "control-BREAK", 1}}) {
    for (bool second : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (second ? " at the second prompt" : " at the first"));
      e2e::write_file(dir + "/out.dat", "old contents\n");
      std::vector<e2e::tty_step> steps;
      if (second) steps.push_back({first_prompt, "in.dat\n", 0});
      steps.push_back({second ? second_prompt : first_prompt, c.key, 0});
      auto r = e2e::run_on_terminal(options(), steps);
      EXPECT_FALSE(r.timed_out);
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(r.err, event_line(c.name));
      EXPECT_EQ(e2e::read_file(dir + "/out.dat"), "old contents\n");
    }
  }
}

// control-C that comes after the program's last look for an event and
// before its read of the terminal begins to wait is not lost: the run ends
// with its line at once, not when the time limit of the test runs out.
TEST_F(terminal, AnInterruptJustBeforeAReadWaitsIsNotLost) {
  auto o = options();
  o.timeout_ms = 5000;
  if (!e2e::preload_host_behaviours(o, "interrupt_before_read")) GTEST_SKIP() << "no library to preload in this build";
  auto r = e2e::run_on_terminal(o, {});
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, event_line("control-C"));
}

TEST_F(terminal, HangUpIsWindowClose) {
  auto r = e2e::run_on_terminal(options(), {{first_prompt, "", SIGHUP}});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, event_line("window-CLOSE"));
}

// Closing the terminal makes the waiting read fail at the moment the hang-up
// signal arrives; the run must end as window close whichever comes first.
TEST_F(terminal, ClosingTheTerminalAtEitherPromptIsWindowCloseEveryTime) {
  if (e2e::program_is_emulated())
    GTEST_SKIP() << "the user-mode emulator gives back no session for TIOCGSID, so the program "
                    "cannot know its controlling terminal and take the failed read as the hang-up";
  constexpr int trials = 30;
  for (bool second : {false, true}) {
    int window_closes = 0;
    for (int i = 0; i < trials; ++i) {
      SCOPED_TRACE(std::string(second ? "second" : "first") + " prompt, trial " + std::to_string(i));
      std::vector<e2e::tty_step> steps;
      if (second) steps.push_back({first_prompt, "in.dat\n", 0, false});
      steps.push_back({second ? second_prompt : first_prompt, "", 0, true});
      auto r = e2e::run_on_terminal(options(), steps);
      EXPECT_FALSE(r.timed_out);
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err, event_line("window-CLOSE"));
      window_closes += r.status == 2 && r.err == event_line("window-CLOSE");
    }
    EXPECT_EQ(window_closes, trials) << (second ? "second" : "first") << " prompt";
  }
}

// The terminal closes while the table goes to it (output name CON): the
// write that finds it hung up is the window closing, every time, and no
// line of the failed write stands before the event's line.
TEST_F(terminal, ClosingTheTerminalWhileTheTableGoesToItIsWindowCloseEveryTime) {
  if (e2e::program_is_emulated())
    GTEST_SKIP() << "the user-mode emulator gives back no session for TIOCGSID, so the program "
                    "cannot know its controlling terminal and take the failed write as the hang-up";
  e2e::write_file(dir + "/many.dat", points_file(300000));
  constexpr int trials = 10;
  int window_closes = 0;
  for (int i = 0; i < trials; ++i) {
    SCOPED_TRACE("trial " + std::to_string(i));
    auto r = e2e::run_on_terminal(options(), {{first_prompt, "many.dat\n", 0, false},
                                              {second_prompt, "CON\n", 0, false},
                                              {"E+00", "", 0, true}});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, event_line("window-CLOSE"));
    window_closes += r.status == 2 && r.err == event_line("window-CLOSE");
  }
  EXPECT_EQ(window_closes, trials);
}

// control-C while the program reads the input file and writes the table to
// a disk file, where no call waits: the event is taken before the next
// statement's effect, and the table holds whole records only.
TEST_F(terminal, AnInterruptWhileTheTableIsWrittenLeavesWholeRecords) {
  // A million points take the program well over a tenth of a second.
  e2e::write_file(dir + "/many.dat", points_file(1000000));
  auto r = e2e::run_on_terminal(options(), {{first_prompt, "many.dat\n", 0, false},
                                            {second_prompt, "table.dat\n", 0, false},
                                            {"", "", SIGINT, false}});
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, event_line("control-C"));
  const std::size_t size = e2e::read_file(dir + "/table.dat").size();
  constexpr std::size_t head = 35 + 48;  // the count and the header record
  EXPECT_TRUE(size == 0 || (size >= head && (size - head) % 46 == 0)) << size;
  EXPECT_LT(size, head + 1000000 * 46);
}

// A console signal that the program inherited as ignored (nohup, a
// background job of a script) stays ignored: the run goes on as if nothing
// had come, and ends normally.
TEST_F(terminal, ConsoleSignalsInheritedAsIgnoredStayIgnored) {
  for (int sig : {SIGINT, SIGQUIT, SIGHUP}) {
    SCOPED_TRACE(sig);
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(sigaction(sig, &ignore, &old), 0);
    auto r = e2e::run_on_terminal(options(), {{first_prompt, "", sig, false},
                                              {"", "in.dat\n", 0, false},
                                              {second_prompt, "out.dat\n", 0, false}});
    sigaction(sig, &old, nullptr);
    EXPECT_TRUE(e2e::wrote_the_example_table(r, dir + "/out.dat"));
  }
}

// The interrupt comes, and right after it the end of the input: the event,
// received first, is the ending (its line and status), never the end-of-file
// error of the read.
TEST_F(terminal, AnEventReceivedBeforeTheEndOfTheInputIsTheEnding) {
  struct row {
    int sig;
    const char* name;
    int status;
  };
  constexpr int trials = 15;
  for (row c : {row{SIGINT, "control-C", 0}, row{SIGQUIT, "control-BREAK", 1}}) {
    int events = 0;
    for (int i = 0; i < trials; ++i) {
      SCOPED_TRACE(std::string(c.name) + ", trial " + std::to_string(i));
      auto r = e2e::run_on_terminal(options(), {{first_prompt, "\x04", c.sig, false}});
      EXPECT_FALSE(r.timed_out);
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(r.err, event_line(c.name));
      events += r.status == c.status && r.err == event_line(c.name);
    }
    EXPECT_EQ(events, trials) << c.name;
  }
}

TEST_F(terminal, TheEndOfFileKeyAtAPromptIsTheEndOfTheInput) {
  auto o = options();
  o.env = {{"FOR_DISABLE_STACK_TRACE", "1"}};
  auto r = e2e::run_on_terminal(o, {{first_prompt, "\x04", 0, false}});
  EXPECT_EQ(r.status, 24);
  EXPECT_EQ(r.err, "forrtl: severe (24): end-of-file during read, unit -3, file CONIN$\r\r\n");
}

// The input is a FIFO that no writer has opened: the open itself waits, and
// control-C ends the run there.
TEST_F(terminal, InterruptWhileTheOpenOfAFifoWaitsEndsTheRun) {
  const std::string fifo = dir + "/lonely";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  auto r = e2e::run_on_terminal(options(), {{first_prompt, "lonely\n", 0}, {"lonely", "", SIGINT}});
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, event_line("control-C"));
}

TEST_F(terminal, InterruptWhileReadingLeavesAConnectedOutputFileAsItWas) {
  // The input is a pipe whose writer never delivers its data: the program
  // has both files connected and waits in the first read of unit 1.
  std::string fifo = dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  const int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  e2e::write_file(dir + "/out.dat", "old contents\n");
  auto r = e2e::run_on_terminal(options(), {{first_prompt, "fifo\n", 0},
                                            {second_prompt, "out.dat\n", 0},
                                            {"out.dat", "", SIGINT}});
  close(writer);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, event_line("control-C"));
  EXPECT_EQ(e2e::read_file(dir + "/out.dat"), "old contents\n");
}

// Standard output is a pipe that is full and that nobody reads: the first
// prompt's write blocks. control-C still ends the run, after a bounded wait
// for the write, with its line and status.
TEST_F(terminal, AnInterruptWhileAWriteIsBlockedStillEndsTheRun) {
  const std::string fifo = dir + "/full";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // held, never read
  ASSERT_GE(reader, 0);
  const int filler = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(filler, 0);
  const std::string block(4096, 'x');
  while (write(filler, block.data(), block.size()) > 0) {
  }
  close(filler);
  auto o = options();
  o.stdout_file = fifo;
  o.timeout_ms = 10000;
  auto r = e2e::run_on_terminal(o, {{"", "", SIGINT, false}});
  close(reader);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, event_line("control-C"));
}

// control-BREAK arrives while STOP closes the units (the preloaded library
// sends it from there): one ending, that of STOP, without the event's line.
TEST_F(terminal, ABreakDuringTheStopChangesNothing) {
  auto o = options();
  o.env.clear();
  if (!e2e::preload_host_behaviours(o, "break_in_stop")) GTEST_SKIP() << "no library to preload in this build";
  auto r = e2e::run_on_terminal(o, {{first_prompt, "in.dat\n", 0, false},
                                    {second_prompt, "out.dat\n", 0, false}});
  EXPECT_TRUE(e2e::wrote_the_example_table(r, dir + "/out.dat"));
}

// The three console events, as signals, with their names and statuses.
struct console_event {
  int signal;
  const char* name;
  int status;
};
constexpr console_event console_events[] = {
    {SIGINT, "control-C", 0}, {SIGQUIT, "control-BREAK", 1}, {SIGHUP, "window-CLOSE", 2}};

// An event that comes while the last record of the table is written (the
// write interrupted by it and made again) is the ending, as one record
// earlier: its line and status, and the record whole in the file.
TEST_F(terminal, AnEventDuringTheLastRecordIsTheEnding) {
  const std::string expected = e2e::read_file(e2e::source_dir() + "/examples/u238_capture.expected");
  // One write a record; the last record is the last write to the file.
  const long records = static_cast<long>(std::count(expected.begin(), expected.end(), '\n'));
  for (const console_event& e : console_events) {
    SCOPED_TRACE(e.name);
    auto o = options();
    if (!e2e::preload_host_behaviours(o, "event_in_write=" + std::to_string(records) + "/" + std::to_string(e.signal)))
      GTEST_SKIP() << "no library to preload in this build";
    auto r = e2e::run_on_terminal(o, {{first_prompt, "in.dat\n", 0, false}, {second_prompt, "out.dat\n", 0, false}});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, e.status);
    EXPECT_EQ(r.err, event_line(e.name));
    EXPECT_EQ(e2e::read_file(dir + "/out.dat"), expected);
  }
}

#if defined(F_SETPIPE_SZ)
// Whether process pid sleeps in a system call, as /proc tells (true where
// there is no /proc to ask, after a pause).
bool sleeps_in_a_call(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) {
    usleep(300 * 1000);
    return true;
  }
  const std::size_t paren = text.rfind(')');
  return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'S';
}
#endif

// The table goes to a FIFO whose one buffer of a page is so full that the
// last record waits for room; the event comes while it waits, and the
// reader then drains the FIFO well within the second. The record is
// written whole, and the event is the ending.
TEST_F(terminal, AnEventWhileTheLastRecordWaitsOnAPipeIsTheEnding) {
#if !defined(F_SETPIPE_SZ)
  GTEST_SKIP() << "the size of a pipe can be set on Linux only";
#else
  const std::string expected = e2e::read_file(e2e::source_dir() + "/examples/u238_capture.expected");
  const std::size_t last = expected.size() - 1 - expected.rfind('\n', expected.size() - 2);
  for (const console_event& e : console_events) {
    SCOPED_TRACE(e.name);
    const std::string fifo = dir + "/table";
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const int page = fcntl(reader, F_SETPIPE_SZ, 4096);
    if (page <= 0) {
      close(reader);
      GTEST_SKIP() << "the pipe's size cannot be set";
    }
    // All but the last record fit behind the filling; the last one does not.
    const std::size_t filling = static_cast<std::size_t>(page) - (expected.size() - last) - last / 2;
    const int filler = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(filler, 0);
    ASSERT_EQ(write(filler, std::string(filling, 'x').data(), filling), static_cast<ssize_t>(filling));
    close(filler);
    std::string drained;
    const auto waits_then_drains = [&](pid_t pid) {
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      int held = 0;
      while ((ioctl(reader, FIONREAD, &held) != 0 || static_cast<std::size_t>(held) < filling + expected.size() - last) &&
             std::chrono::steady_clock::now() < give_up)
        usleep(5 * 1000);
      while (!sleeps_in_a_call(pid) && std::chrono::steady_clock::now() < give_up) usleep(5 * 1000);
      kill(pid, e.signal);
      usleep(100 * 1000);
      char buf[8192];
      while (drained.size() < filling + expected.size() && std::chrono::steady_clock::now() < give_up) {
        const ssize_t n = read(reader, buf, sizeof buf);
        if (n > 0) drained.append(buf, static_cast<std::size_t>(n));
        else usleep(1000);
      }
    };
    e2e::tty_step act{};
    act.act = waits_then_drains;
    auto r = e2e::run_on_terminal(options(), {{first_prompt, "in.dat\n", 0, false},
                                              {second_prompt, "table\n", 0, false}, act});
    close(reader);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, e.status);
    EXPECT_EQ(r.err, event_line(e.name));
    EXPECT_EQ(drained, std::string(filling, 'x') + expected);
  }
#endif
}

// The table and the error stream go to one terminal that nobody reads (as
// after control-S): the record under way, the event's line and the end of
// the run share the bound, and the run ends when it has run out, with the
// event's status, whatever is left unwritten.
TEST_F(terminal, ATerminalThatIsNeverReadEndsTheRunWithinTheBound) {
  e2e::write_file(dir + "/many.dat", points_file(300000));
  for (const console_event& e : console_events) {
    SCOPED_TRACE(e.name);
    auto o = options();
    o.error_stream_with_output = true;
    o.timeout_ms = 10000;
    e2e::tty_step event{};
    event.act = [&e](pid_t pid) {
      usleep(300 * 1000);
      kill(pid, e.signal);
    };
    e2e::tty_step stop{second_prompt, "CON\n", 0, false};
    stop.stop_reading = true;
    auto r = e2e::run_on_terminal(o, {{first_prompt, "many.dat\n", 0, false}, stop, event});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, e.status);
  }
}

// The diagnostic files named by FORT0 and FOR_DIAGNOSTIC_LOG_FILE are a
// FIFO that nobody opens: each is skipped as a file that cannot be opened,
// and control-C ends the run with its line on the error stream.
TEST_F(terminal, ADiagnosticFileThatCannotBeOpenedAtOnceIsSkipped) {
  const std::string fifo = dir + "/log";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  for (const char* variable : {"FOR_DIAGNOSTIC_LOG_FILE", "FORT0"}) {
    SCOPED_TRACE(variable);
    auto o = options();
    o.env.push_back({variable, fifo});
    o.timeout_ms = 10000;
    auto r = e2e::run_on_terminal(o, {{first_prompt, "", SIGINT}});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, event_line("control-C"));
  }
}

// SIGALRM and the interval timer are the caller's: a time limit that the
// parent set before exec (alarm(1)) ends the program waiting at its first
// prompt, by SIGALRM, as does a SIGALRM sent to it.
TEST_F(terminal, TheCallersAlarmStillEndsTheProgram) {
  for (bool sent : {false, true}) {
    SCOPED_TRACE(sent ? "sent" : "alarm(1) before exec");
    auto o = options();
    // The limit of one second ends the run within two.
    o.timeout_ms = sent ? 10000 : 2000;
    if (!sent) o.alarm_s = 1;
    std::vector<e2e::tty_step> steps;
    if (sent) steps.push_back({first_prompt, "", SIGALRM});
    auto r = e2e::run_on_terminal(o, steps);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.signal, SIGALRM);
  }
}

TEST_F(terminal, ANormalRunWritesNothingAfterTheSecondPrompt) {
  auto r = e2e::run_on_terminal(options(), {{first_prompt, "in.dat\n", 0},
                                            {second_prompt, "out.dat\n", 0}});
  EXPECT_TRUE(e2e::wrote_the_example_table(r, dir + "/out.dat"));
  // The terminal shows the prompts and the echo of what was typed.
  EXPECT_EQ(r.out, std::string(first_prompt) + "in.dat\n" + second_prompt + "out.dat\n");
}

// A line typed at a terminal arrives in reads of the buffer's free space;
// one longer than a record is read on to its end, of which the first 80
// characters are the name.
TEST_F(terminal, ANameLineLongerThanARecordIsReadToItsEnd) {
  const std::string typed = "in.dat" + std::string(74, ' ') + std::string(400, 'x') + "\n";
  auto r = e2e::run_on_terminal(options(), {{first_prompt, typed, 0}, {second_prompt, "out.dat\n", 0}});
  EXPECT_TRUE(e2e::wrote_the_example_table(r, dir + "/out.dat"));
}

TEST_F(terminal, AFaultSignalAtAPromptIsAnAccessViolation) {
  auto r = e2e::run_on_terminal(options(), {{first_prompt, "", SIGSEGV}});
  EXPECT_EQ(r.status, 157);
  const std::string line = "forrtl: severe (157): Program Exception - access violation\r\r\n";
  ASSERT_EQ(r.err.compare(0, line.size(), line), 0) << r.err;
  EXPECT_EQ(r.err.compare(line.size(), 5, "Image"), 0) << r.err;
}

TEST_F(terminal, IgnoredExceptionsTakeTheSignalsDefaultAction) {
  auto o = options();
  o.env = {{"FOR_IGNORE_EXCEPTIONS", "1"}};
  auto r = e2e::run_on_terminal(o, {{first_prompt, "", SIGSEGV}});
  EXPECT_EQ(r.signal, SIGSEGV);
  // A user-mode emulator reports the signal that ended its program itself.
  if (e2e::program_is_emulated()) {
    EXPECT_EQ(r.err.find("forrtl"), std::string::npos) << r.err;
  } else {
    EXPECT_EQ(r.err, "");
  }
}

// Start-up under an address-space limit (ulimit -v), from limits too small
// for the loader up to ones where everything fits: whatever start-up cannot
// have ends the run with diagnostic 41 or is not needed. The program never
// dies of an uncaught exception of the C++ run-time, and a run that reaches
// its first prompt still takes control-C as it should.
struct limited_run {
  bool prompted = false;
  int status = -1;
  int signal = 0;
  std::string err;
};

// Runs the program with standard input held open and unanswered, under the
// address-space limit (RLIM_INFINITY: none); at its first prompt calls
// at_prompt with its process id, then sends it control-C.
// With close_input, standard input is closed right after control-C.
limited_run run_to_first_prompt(rlim_t bytes, const std::function<void(pid_t)>& at_prompt = {},
                                bool close_input = false) {
  limited_run r;
  int in[2], out[2], err[2];
  if (pipe(in) || pipe(out) || pipe(err)) return r;
  const std::vector<std::string> cmd = e2e::program_command();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    rlimit lim{bytes, bytes};
    if (bytes != RLIM_INFINITY) setrlimit(RLIMIT_AS, &lim);
    std::vector<char*> argv;
    for (const auto& w : cmd) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  std::string out_text;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  char buf[4096];
  int st = 0;
  bool sent = false;
  for (;;) {
    pollfd p[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    poll(p, 2, 20);
    if (p[0].revents & POLLIN) {
      ssize_t n = read(out[0], buf, sizeof buf);
      if (n > 0) out_text.append(buf, static_cast<std::size_t>(n));
    }
    if (p[1].revents & POLLIN) {
      ssize_t n = read(err[0], buf, sizeof buf);
      if (n > 0) r.err.append(buf, static_cast<std::size_t>(n));
    }
    if (!sent && out_text.find(first_prompt) != std::string::npos) {
      r.prompted = true;
      usleep(50 * 1000);  // let it reach its read
      if (at_prompt) at_prompt(pid);
      kill(pid, SIGINT);
      if (close_input) {
        close(in[1]);
        in[1] = -1;
      }
      sent = true;
    }
    if (waitpid(pid, &st, WNOHANG) == pid) break;
    if (std::chrono::steady_clock::now() > give_up) {
      kill(pid, SIGKILL);
      waitpid(pid, &st, 0);
      break;
    }
  }
  for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) r.err.append(buf, static_cast<std::size_t>(n));
  if (in[1] >= 0) close(in[1]);
  close(out[0]);
  close(err[0]);
  if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
  if (WIFSIGNALED(st)) r.signal = WTERMSIG(st);
  return r;
}

TEST(AddressSpaceLimit, StartUpGetsWhatItNeedsOrSaysItCannot) {
  if (e2e::program_is_windows()) GTEST_SKIP() << "address-space limits of POSIX";
  const std::string no_memory = "forrtl: severe (41): insufficient virtual memory\r\r\n";
  std::vector<std::pair<rlim_t, limited_run>> runs;
  bool any_prompted = false;
  for (rlim_t kb = 3072; kb <= 24576; kb += 256) {
    runs.emplace_back(kb, run_to_first_prompt(kb * 1024));
    any_prompted = any_prompted || runs.back().second.prompted;
  }
  // A build whose run-time needs more room than this (a sanitizer's) never
  // starts under these limits: nothing is learnt.
  if (!any_prompted) GTEST_SKIP() << "the program never started under 24 MiB";
  for (const auto& [kb, r] : runs) {
    SCOPED_TRACE(std::to_string(kb) + " KiB");
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.err.find("terminate called"), std::string::npos) << r.err;
    if (r.prompted) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, event_line("control-C"));
    } else if (r.status != 127) {  // 127: the loader could not map the libraries
      // Without memory for even the line, the number alone is written.
      EXPECT_EQ(r.status, 41) << r.err;
      EXPECT_TRUE(r.err == "41" || r.err.compare(0, no_memory.size(), no_memory) == 0) << r.err;
    }
  }
}

// Standard input, a pipe, closes right after control-C: the event came
// first and is the ending, never the end-of-file error of the read.
TEST(EventAndFailure, AnInterruptJustBeforeTheEndOfAPipedInputIsTheEnding) {
  if (e2e::program_is_windows()) GTEST_SKIP() << "console events are delivered by signals here";
  constexpr int trials = 40;
  int events = 0;
  for (int i = 0; i < trials; ++i) {
    SCOPED_TRACE("trial " + std::to_string(i));
    const limited_run r = run_to_first_prompt(RLIM_INFINITY, {}, true);
    ASSERT_TRUE(r.prompted) << r.err;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, event_line("control-C"));
    events += r.status == 0 && r.err == event_line("control-C");
  }
  EXPECT_EQ(events, trials);
}

// The table and the error stream go into one pipe (2>&1) whose reader has
// stopped: after control-C the record under way and the event's line
// share the bound, and the run ends with the event's status before the
// reader comes back, the line lost in the full pipe.
TEST(EventAndFailure, BothStreamsInAStoppedPipeEndTheRunWithinTheBound) {
  if (e2e::program_is_windows()) GTEST_SKIP() << "console events are delivered by signals here";
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/many.dat", points_file(300000));
  e2e::run_options o;
  o.cwd = dir;
  o.input = "many.dat\nCON\n";
  o.error_stream_with_output = true;
  // The reader stops for six seconds; control-C comes after three.
  o.read_output_after_ms = 6000;
  o.signal_in_pause = SIGINT;
  o.timeout_ms = 30000;
  const auto r = e2e::run_program(o);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  const std::string line = event_line("control-C");
  EXPECT_FALSE(r.out.size() >= line.size() && r.out.compare(r.out.size() - line.size(), line.size(), line) == 0)
      << "the line was written once the reader came back: the run waited for it";
}

// No second thread of the program's own runs beside the statements: the
// console events are taken on the main thread. A sanitizer's run-time has
// threads of its own, which block every signal, the fault signals too;
// every thread of the program leaves those open. Linux shows the threads
// and their masks in /proc.
TEST(Threads, TheProgramRunsOnOneThread) {
  if (e2e::program_is_windows()) GTEST_SKIP() << "Windows runs its console handler on a thread";
  if (e2e::program_is_emulated())
    GTEST_SKIP() << "a user-mode emulator runs threads of its own beside the program's";
  std::vector<long> own_threads;
  bool listed = false;
  const limited_run r = run_to_first_prompt(RLIM_INFINITY, [&](pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(tasks.c_str());
    if (d == nullptr) return;
    listed = true;
    while (dirent* e = readdir(d)) {
      const long tid = std::strtol(e->d_name, nullptr, 10);
      if (tid <= 0) continue;
      std::ifstream status(tasks + "/" + e->d_name + "/status");
      for (std::string line; std::getline(status, line);)
        if (line.rfind("SigBlk:", 0) == 0 && ((std::strtoull(line.c_str() + 7, nullptr, 16) >> (SIGSEGV - 1)) & 1u) == 0)
          own_threads.push_back(tid);
    }
    closedir(d);
  });
  if (!listed) GTEST_SKIP() << "no /proc to list the threads";
  ASSERT_TRUE(r.prompted) << r.err;
  EXPECT_EQ(own_threads.size(), 1u);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, event_line("control-C"));
}

}  // namespace
