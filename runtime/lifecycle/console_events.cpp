// The console control handler. On Windows it runs beside the main sequence,
// which may be in the middle of a statement or blocked reading the console;
// on POSIX the main thread runs it, in a read or write that waits or at its
// next statement (act_on_received_event). An event
// that comes while the run is already ending another way (STOP, a severe
// diagnostic) is taken and changes nothing, so the line of diagnostic 200
// always goes with the event's status. Otherwise the event claims the end,
// and closing the I/O gate makes sure that no statement of the main thread
// writes, opens or truncates a file, or claims or releases a unit, once the
// abort has begun. Diagnostic 200 is of severity error, so it has no
// traceback and does not end the process; the end comes from exit_run with
// the event number as status.
#include "runtime/lifecycle/console_events.h"

#include <iterator>

#include "platform/platform.h"
#include "runtime/diagnostics/catalogue.h"
#include "runtime/diagnostics/diagnostics.h"
#include "runtime/lifecycle/exit_handler.h"
#include "runtime/lifecycle/run_end.h"

namespace runtime {
namespace {

constexpr const char* event_names[] = {"control-C", "control-BREAK", "window-CLOSE"};

}  // namespace

const char* console_event_name(unsigned event) {
  return event < std::size(event_names) ? event_names[event] : nullptr;
}

bool console_control_handler(unsigned event) {
  const char* name = console_event_name(event);
  if (name == nullptr) return false;
  // The run is ending already on this thread: the event is taken and the
  // ending goes on. On another thread this one waits for the end.
  if (this_thread_ends_the_run()) return true;
  take_the_end(end_kind::failure);
  io_gate_close();
  issue_diagnostic(msg::interrupt_event, 1, name);
  const int status = static_cast<int>(event);
  exit_run(&status);
}

void act_on_received_event() { platform::act_on_console_event(); }

}  // namespace runtime
