// Start-up of the run-time and the entry point. The console control handler
// is registered first, as early as start-up allows (the program's static
// initialisation calls install_console_events, ahead of main). Then
// start_runtime, called once by main before the entry point, reports a
// handler that could not be registered, makes the traceback context ready,
// clears the last system error, honours FOR_NOERROR_DIALOGS
// and sets the floating-point environment (flags clear, round to nearest,
// every exception masked, so that division by zero gives an infinity and no
// floating-point operation ever traps). The entry point then runs the main
// sequence with the exception filter installed.
#include "runtime/lifecycle/startup.h"

#include <atomic>

#include "platform/platform.h"
#include "runtime/diagnostics/catalogue.h"
#include "runtime/lifecycle/console_events.h"
#include "runtime/diagnostics/diagnostics.h"
#include "runtime/env_switch.h"
#include "runtime/lifecycle/exit_handler.h"
#include "runtime/lifecycle/processor_exceptions.h"
#include "runtime/lifecycle/run_end.h"

namespace runtime {
namespace {

// The platform keeps an exception's record and processor context itself;
// what the diagnostic path needs is whether start-up has run and the
// end-of-run work has not yet given the context up: only then does a
// severe diagnostic carry a traceback or raise the debug exception.
std::atomic<bool> traceback_context{false};

}  // namespace

bool traceback_context_ready() { return traceback_context.load(); }

void release_traceback_context() { traceback_context.store(false); }

bool install_console_events() {
  // Installed once, from the static initialisation; start_runtime asks
  // again only for the answer. Both run on the main thread, before any
  // other thread of the program's can exist.
  enum : int { not_yet, installed, refused };
  static int state = not_yet;
  if (state == not_yet)
    state = platform::install_console_handler(console_control_handler,
                                              static_cast<long>(end_bound.count()))
                ? installed
                : refused;
  return state == installed;
}

void start_runtime() {
  // Without its console events the run could not be interrupted as it
  // should; only a lack of memory keeps the handler out.
  if (!install_console_events()) issue_diagnostic(msg::no_memory, 0);
  traceback_context.store(true);
  platform::set_last_error(0);
  if (switch_is_true(env_var::no_error_dialogs)) platform::suppress_error_dialogs();
  platform::setup_floating_point();
}

void check_floating_division() {
  // The classic operands of the flawed hardware divider; volatile so that the
  // quotient is computed by this processor at run time, not by the compiler.
  volatile double x = 4195835.0;
  volatile double y = 3145727.0;
  const double q = x / y;
  const double residue = (0.0 - q * y) + x;
  if (residue != 0.0 && !switch_is_true(env_var::run_flawed_divider))
    issue_diagnostic(msg::faulty_division, 0);
}

int run_main_sequence(void (*main_sequence)()) {
  platform::install_exception_handler(processor_exception_handler);
  main_sequence();
  finish_runtime();
  return static_cast<int>(normal_exit_status);
}

}  // namespace runtime
