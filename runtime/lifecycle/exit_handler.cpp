// The end-of-run work. The exit handler is armed when the first unit
// connects; whichever way the run ends, the first pass disarms it and closes
// every unit through the step that the I/O room registered, then gives up
// the traceback context. A failing close issues its own severe diagnostic,
// which finds the handler disarmed. Each pass first takes the end of the
// run (run_end.cpp): only the thread that ends the run does the work.
#include "runtime/lifecycle/exit_handler.h"

#include <atomic>

#include "platform/platform.h"
#include "runtime/lifecycle/run_end.h"
#include "runtime/lifecycle/startup.h"

namespace runtime {
namespace {

std::atomic<bool> armed{false};
std::atomic<void (*)()> close_all_units{nullptr};

}  // namespace

void arm_exit_handler(void (*close_all)()) {
  close_all_units.store(close_all);
  armed.store(true);
}

void run_exit_handler() {
  take_the_end(end_kind::normal);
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
