// STOP. No message is written (the program's STOP has neither text nor
// code, and its options word asks for no "Stop - Program terminated."
// line). A STOP that begins while another is in progress ends the process
// at once; otherwise the end-of-run work runs and the process ends with
// status 0 through the normal exit. A STOP that finds the run ending on
// another thread (a console event) leaves the ending to it.
#include "runtime/stop.h"

#include <atomic>

#include "platform/platform.h"
#include "runtime/console_events.h"
#include "runtime/exit_handler.h"

namespace runtime {

void stop_run(const char* /*text*/, std::size_t /*length*/) {
  static std::atomic<bool> in_progress{false};
  if (in_progress.exchange(true)) platform::exit_now(normal_exit_status);
  // An event received before the STOP (during the last record) is the
  // ending.
  act_on_received_event();
  if (!claim_the_end(end_kind::normal)) wait_for_the_end();
  run_exit_handler();
  platform::exit_process(normal_exit_status);
}

}  // namespace runtime
