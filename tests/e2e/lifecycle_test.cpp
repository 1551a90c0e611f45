// End to end, on a real terminal where the behaviour depends on one: the
// console interrupts (control-C, the quit key, a hang-up) at the prompts and
// while a statement waits, a fault signal at a prompt, and a normal run that
// writes nothing after the second prompt.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/runner.h"

namespace {

const char first_prompt[] = " THE INPUT FILE NAME\r\n";
const char second_prompt[] = " THE OUTPUT FILE NAME\r\n";

std::string event_line(const char* name) {
  return std::string("forrtl: error (200): program aborting due to ") + name + " event\r\r\n";
}

struct terminal : ::testing::Test {
  std::string dir;
  void SetUp() override {
    if (e2e::program_is_windows()) GTEST_SKIP() << "console events are delivered by signals here";
    dir = e2e::make_temp_dir();
    e2e::write_file(dir + "/in.dat", e2e::read_file(e2e::source_dir() + "/examples/u238_capture.dat"));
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

TEST_F(terminal, TheEndOfFileKeyAtAPromptIsTheEndOfTheInput) {
  auto o = options();
  o.env = {{"FOR_DISABLE_STACK_TRACE", "1"}};
  auto r = e2e::run_on_terminal(o, {{first_prompt, "\x04", 0, false}});
  EXPECT_EQ(r.status, 24);
  EXPECT_EQ(r.err, "forrtl: severe (24): end-of-file during read, unit -3, file CONIN$\r\r\n");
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
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(e2e::read_file(dir + "/out.dat"),
            e2e::read_file(e2e::source_dir() + "/examples/u238_capture.expected"));
}

TEST_F(terminal, ANormalRunWritesNothingAfterTheSecondPrompt) {
  auto r = e2e::run_on_terminal(options(), {{first_prompt, "in.dat\n", 0},
                                            {second_prompt, "out.dat\n", 0}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // The terminal shows the prompts and the echo of what was typed.
  EXPECT_EQ(r.out, std::string(first_prompt) + "in.dat\n" + second_prompt + "out.dat\n");
  EXPECT_EQ(e2e::read_file(dir + "/out.dat"),
            e2e::read_file(e2e::source_dir() + "/examples/u238_capture.expected"));
}

TEST_F(terminal, AFaultSignalAtAPromptIsAnAccessViolation) {
  auto r = e2e::run_on_terminal(options(), {{first_prompt, "", SIGSEGV}});
  EXPECT_EQ(r.status, 157);
  const std::string line = "forrtl: severe (157): Program Exception - access violation\r\r\n";
  ASSERT_EQ(r.err.compare(0, line.size(), line), 0) << r.err;
  EXPECT_EQ(r.err.compare(line.size(), 5, "Image"), 0) << r.err;
}

// The same signal sent to the console-event thread is passed on to the main
// thread: its report walks the main thread's stack (the program's frames
// down from the waiting read), never the event thread's, which runs inside
// the C++ library's thread start.
TEST_F(terminal, AFaultSignalSentToTheEventThreadIsTheMainThreads) {
  if (e2e::program_is_emulated())
    GTEST_SKIP() << "the user-mode emulator does not pass on a signal that the program sends "
                    "from one of its threads to another as the kernel does";
  e2e::tty_step to_event_thread{first_prompt, "", 0, false};
  to_event_thread.thread_signal = SIGSEGV;
  auto r = e2e::run_on_terminal(options(), {to_event_thread});
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 157);
  const std::string line = "forrtl: severe (157): Program Exception - access violation\r\r\n";
  ASSERT_EQ(r.err.compare(0, line.size(), line), 0) << r.err;
  EXPECT_EQ(r.err.compare(line.size(), 5, "Image"), 0) << r.err;
  EXPECT_EQ(r.err.find("\nlibstdc++"), std::string::npos) << r.err;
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

}  // namespace
