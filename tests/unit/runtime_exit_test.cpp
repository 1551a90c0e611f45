// The ways to the end of the process, each in a child process: the exit
// status of a severe diagnostic (the id's low 8 bits here), STOP, the dump
// switches, FOR_DISABLE_STACK_TRACE, the exit handler that runs once even
// when a failing close issues a severe diagnostic of its own, and the gate
// on file effects between a console event's thread and the main thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <thread>
#include <unistd.h>

#include "runtime/diagnostics/catalogue.h"
#include "runtime/diagnostics/diagnostics.h"
#include "runtime/lifecycle/exit_handler.h"
#include "runtime/lifecycle/run_end.h"
#include "runtime/lifecycle/startup.h"
#include "runtime/lifecycle/stop.h"

namespace {

using namespace runtime;

int closes = 0;

void count_close() {
  ++closes;
  char mark[] = "[close N]\n";
  mark[7] = static_cast<char>('0' + closes);
  (void)::write(STDERR_FILENO, mark, sizeof mark - 1);
}

void failing_close() {
  count_close();
  issue_diagnostic(msg::close_error, 2, 2, "\"Unknown\"");
}

class RuntimeExit : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* v : {"FORT0", "FOR_DIAGNOSTIC_LOG_FILE", "FOR_DISABLE_DIAGNOSTIC_DISPLAY",
                          "FOR_DISABLE_STACK_TRACE", "FOR_GENERATE_DEBUG_EXCEPTION", "plim_dump_flag",
                          "quorvel_dump_flag", "FOR__IS_DEBUGGER_PRESENT"})
      ::unsetenv(v);
  }
};

TEST_F(RuntimeExit, SevereEndsWithTheIdAfterClosingUnits) {
  EXPECT_EXIT(
      {
        arm_exit_handler(count_close);
        issue_diagnostic(msg::file_not_found, 2, 1, "/w/data.txt");
      },
      ::testing::ExitedWithCode(29), "^forrtl: severe \\(29\\): file not found, unit 1, file /w/data.txt\r\r\n"
                                     "\\[close 1\\]\n$");
  EXPECT_EXIT(issue_diagnostic(msg::end_of_file, 2, -3, "CONIN$"), ::testing::ExitedWithCode(24),
              "end-of-file during read, unit -3, file CONIN\\$");
}

TEST_F(RuntimeExit, TracebackFollowsUnlessDisabled) {
  EXPECT_EXIT(
      {
        start_runtime();
        issue_diagnostic(msg::open_failure, 2, 2, "x");
      },
      ::testing::ExitedWithCode(30), "file x\r\r\nImage +PC +Routine +Line +Source +\r\n.*  Unknown\r\n");
  EXPECT_EXIT(
      {
        ::setenv("FOR_DISABLE_STACK_TRACE", "1", 1);
        start_runtime();
        issue_diagnostic(msg::open_failure, 2, 2, "x");
      },
      ::testing::ExitedWithCode(30), "^forrtl: severe \\(30\\): open failure, unit 2, file x\r\r\n$");
}

TEST_F(RuntimeExit, DumpSwitchAbortsWithStatusThree) {
  EXPECT_EXIT(
      {
        ::setenv("quorvel_dump_flag", "y", 1);
        arm_exit_handler(count_close);
        issue_diagnostic(msg::input_conversion, 2, 1, "in");
      },
      ::testing::ExitedWithCode(3), "\\[close 1\\]\n\r\nabnormal program termination\r\n$");
}

TEST_F(RuntimeExit, SevereCloseFindsTheHandlerDisarmed) {
  EXPECT_EXIT(
      {
        arm_exit_handler(failing_close);
        stop_run();
      },
      ::testing::ExitedWithCode(28), "^\\[close 1\\]\nforrtl: severe \\(28\\): CLOSE error, unit 2, file \"Unknown\"\r\r\n$");
}

// The close step of the I/O room asks before it reports a failed close.
void close_that_asks_first() {
  count_close();
  if (failure_is_reported(msg::close_error)) issue_diagnostic(msg::close_error, 2, 2, "/w/out.dat");
}

// One ending per run: a close that fails while a failed run (a severe
// diagnostic, a console event) ends is not reported and leaves the status;
// after STOP it is the run's failure.
TEST_F(RuntimeExit, AFailingCloseIsReportedOnlyAfterANormalEnding) {
  EXPECT_EXIT(
      {
        arm_exit_handler(close_that_asks_first);
        issue_diagnostic(msg::input_conversion, 2, 1, "in");
      },
      ::testing::ExitedWithCode(64), "^forrtl: severe \\(64\\): input conversion error, unit 1, file in\r\r\n\\[close 1\\]\n$");
  EXPECT_EXIT(
      {
        // As a console event ends the run.
        const int status = 1;
        arm_exit_handler(close_that_asks_first);
        claim_the_end(end_kind::failure);
        exit_run(&status);
      },
      ::testing::ExitedWithCode(1), "^\\[close 1\\]\n$");
  EXPECT_EXIT(
      {
        arm_exit_handler(close_that_asks_first);
        stop_run();
      },
      ::testing::ExitedWithCode(28), "^\\[close 1\\]\nforrtl: severe \\(28\\): CLOSE error, unit 2, file /w/out.dat\r\r\n$");
}

TEST_F(RuntimeExit, StopIsSilentAndRunsTheWorkOnce) {
  EXPECT_EXIT(
      {
        arm_exit_handler(count_close);
        run_exit_handler();
        stop_run();
      },
      ::testing::ExitedWithCode(0), "^\\[close 1\\]\n$");
  EXPECT_EXIT(
      {
        const int status = 2;
        arm_exit_handler(count_close);
        exit_run(&status);
      },
      ::testing::ExitedWithCode(2), "^\\[close 1\\]\n$");
}

TEST_F(RuntimeExit, ErrorSeverityReturns) {
  EXPECT_EXIT(
      {
        issue_diagnostic(msg::interrupt_event, 1, "window-CLOSE");
        std::_Exit(77);
      },
      ::testing::ExitedWithCode(77), "^forrtl: error \\(200\\): program aborting due to window-CLOSE event\r\r\n$");
}

void say(const char* text, std::size_t n) { (void)::write(STDERR_FILENO, text, n); }
void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Each case runs under an alarm, so that a gate that deadlocks fails it.
TEST(IoGate, ClosingWaitsForTheEffectUnderWayAndKeepsLaterOnesOut) {
  EXPECT_EXIT(
      {
        ::alarm(10);
        io_gate_enter();
        std::thread([] {
          io_gate_close();
          say("closed\n", 7);
          pause_ms(300);
          std::_Exit(0);
        }).detach();
        pause_ms(100);
        say("leaving\n", 8);
        io_gate_leave();
        pause_ms(100);
        io_gate_enter();
        std::_Exit(1);
      },
      ::testing::ExitedWithCode(0), "^leaving\nclosed\n$");
}

// The steps, in order, in a child that ends with 0 unless one of them stays
// at the gate.
void expect_passes(std::initializer_list<void (*)()> steps) {
  EXPECT_EXIT(
      {
        ::alarm(10);
        for (void (*step)() : steps) step();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(IoGate, AThreadInsideOrThatClosedItPassesAgain) {
  // Closed from inside, passed on the way out and in again, closed again.
  expect_passes({io_gate_enter, io_gate_enter, io_gate_leave, io_gate_close, io_gate_enter,
                 io_gate_leave, io_gate_leave, io_gate_enter, io_gate_close, io_gate_leave});
  // Closed from outside, then passed.
  expect_passes({io_gate_close, io_gate_enter, io_gate_leave, io_gate_enter});
}

// An effect that never ends (a write blocked on a pipe nobody reads) holds
// the closer up for a bounded time only; its thread stays out afterwards.
TEST(IoGate, ClosingGivesUpOnAnEffectThatDoesNotEnd) {
  EXPECT_EXIT(
      {
        ::alarm(10);
        std::thread([] {
          io_gate_enter();
          for (;;) pause_ms(1000);
        }).detach();
        pause_ms(100);
        io_gate_close();
        say("closed\n", 7);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "^closed\n$");
}

// Only one thread ends the run: the first to claim the end, which may claim
// it again; a STOP on another thread then leaves the ending to it.
TEST(EndOfRun, TheFirstThreadToClaimTheEndOwnsIt) {
  EXPECT_EXIT(
      {
        ::alarm(10);
        if (!claim_the_end(end_kind::failure) || !claim_the_end(end_kind::failure)) std::_Exit(1);
        bool other = true;
        std::thread([&other] { other = claim_the_end(end_kind::failure); }).join();
        if (other) std::_Exit(2);
        arm_exit_handler(count_close);
        std::thread([] { stop_run(); }).detach();
        pause_ms(200);
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(3), "^$");
}

TEST(IoGate, ASecondThreadToCloseItStaysAtTheGate) {
  EXPECT_EXIT(
      {
        ::alarm(10);
        std::thread([] { io_gate_close(); }).join();
        std::thread([] {
          io_gate_close();
          std::_Exit(2);
        }).detach();
        pause_ms(100);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

// The thread that ends the run runs the exit-time work (std::exit, static
// destructors) while the main thread may still be on its way out of the
// gate, waking the closer: the gate's mutex and condition must outlive that
// (ThreadSanitizer reports the destroyed condition under the notify).
TEST(IoGate, TheGateOutlivesTheExitOfTheThreadThatClosedIt) {
  for (int trial = 0; trial < 20; ++trial) {
    EXPECT_EXIT(
        {
          ::alarm(10);
          io_gate_enter();
          std::thread([] {
            io_gate_close();
            std::exit(0);
          }).detach();
          pause_ms(20);
          io_gate_leave();
          for (;;) pause_ms(1000);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
