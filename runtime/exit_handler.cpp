// The end-of-run work and the claim on the end of the run. The exit
// handler is armed when the first unit connects; whichever way the run
// ends, the first pass disarms it and closes every unit through the step
// that the I/O room registered, then gives up the traceback context. A failing close issues its own severe diagnostic, which finds the
// handler disarmed. Only one thread ends the run: the first to claim the end
// (a console event, STOP, a severe diagnostic, a fault) owns it, and every
// other way to the end met on another thread waits for the process to go.
#include "runtime/exit_handler.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/platform.h"
#include "runtime/startup.h"

namespace runtime {
namespace {

std::atomic<bool> armed{false};
std::atomic<void (*)()> close_all_units{nullptr};

std::atomic<bool> end_claimed{false};
std::atomic<bool> ending_by_failure{false};
thread_local bool end_owned_here = false;

}  // namespace

bool claim_the_end(end_kind kind) {
  if (!end_owned_here) {
    if (end_claimed.exchange(true)) return false;
    end_owned_here = true;
  }
  if (kind == end_kind::failure) ending_by_failure.store(true);
  return true;
}

bool run_is_ending() { return end_claimed.load(); }

bool this_thread_ends_the_run() { return end_owned_here; }

bool run_is_ending_by_failure() { return ending_by_failure.load(); }

void wait_for_the_end() {
  // Plain sleeps: this is also the wait of a fault handler.
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

void arm_exit_handler(void (*close_all)()) {
  close_all_units.store(close_all);
  armed.store(true);
}

void run_exit_handler() {
  if (!claim_the_end(end_kind::normal)) wait_for_the_end();
  // No floating-point trap counts to report: nothing enables the counting.
  if (!armed.exchange(false)) return;
  if (void (*close_all)() = close_all_units.load()) close_all();
  release_traceback_context();
}

void exit_run(const int* status) {
  run_exit_handler();
  platform::exit_process(static_cast<std::uint32_t>(status != nullptr ? *status : normal_exit_status));
}

void finish_runtime() { run_exit_handler(); }

}  // namespace runtime
