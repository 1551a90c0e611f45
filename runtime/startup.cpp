// Start-up of the run-time and the entry point. for_rtl_init_ runs once: it
// reserves the room for an exception's trace context, clears the last system
// error, registers the console control handler, honours FOR_NOERROR_DIALOGS
// and sets the floating-point environment (flags clear, round to nearest,
// every exception masked, so that division by zero gives an infinity and no
// floating-point operation ever traps). The entry point then runs the main
// sequence with the exception filter installed.
#include "runtime/startup.h"

#include <atomic>
#include <cstdlib>

#include "platform/platform.h"
#include "runtime/catalogue.h"
#include "runtime/console_events.h"
#include "runtime/diagnostics.h"
#include "runtime/env_switch.h"
#include "runtime/exit_handler.h"
#include "runtime/processor_exceptions.h"

namespace runtime {
namespace {

// Room for an exception's record and processor context. The platform keeps
// the context itself; what matters to the diagnostic path is whether the
// reservation was made.
constexpr std::size_t trace_context_size = 1024;

bool initialised = false;
std::atomic<void*> trace_context{nullptr};
int reentrancy_mode = 0;

constexpr int reentrancy_ask = 3;

}  // namespace

bool trace_context_reserved() { return trace_context.load() != nullptr; }

void release_startup_buffers() { std::free(trace_context.exchange(nullptr)); }

void for_rtl_init_() {
  if (initialised) return;
  trace_context.store(std::calloc(trace_context_size, 1));
  platform::set_last_error(0);
  platform::install_console_handler(console_control_handler);
  if (for_check_env_name("FOR_NOERROR_DIALOGS")) platform::suppress_error_dialogs();
  platform::setup_floating_point();
  initialised = true;
}

void for_check_flawed_pentium() {
  // The classic operands of the divider defect; volatile so that the
  // quotient is computed by this processor at run time, not by the compiler.
  volatile double x = 4195835.0;
  volatile double y = 3145727.0;
  const double q = x / y;
  const double residue = (0.0 - q * y) + x;
  if (residue != 0.0 && !for_check_env_name("FOR_RUN_FLAWED_PENTIUM"))
    for__issue_diagnostic(msg::fdiv_flaw, 0);
}

int for_set_reentrancy(const int* mode) {
  const int previous = reentrancy_mode;
  if (mode != nullptr && *mode != reentrancy_ask) reentrancy_mode = 0;
  return previous;
}

int run_main_sequence(void (*main_sequence)()) {
  for_rtl_init_();
  platform::install_exception_handler(processor_exception_handler);
  main_sequence();
  for_rtl_finish_();
  return 0;
}

}  // namespace runtime
