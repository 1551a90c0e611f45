// STOP. No message is written (the program's STOP has neither text nor
// code, and its options word asks for no "Stop - Program terminated."
// line). A console event received before the STOP (during the last record
// of the table) is the ending. Otherwise the end-of-run work runs and the
// process ends with status 0 through the normal exit; a STOP that begins
// while another is in progress on this thread finds the work done, and the
// second exit ends the process at once with status 0. A STOP that finds the
// run ending on another thread (a console event) leaves the ending to it.
#include "runtime/lifecycle/stop.h"

#include "platform/platform.h"
#include "runtime/lifecycle/console_events.h"
#include "runtime/lifecycle/exit_handler.h"

namespace runtime {

void stop_run() {
  act_on_received_event();
  run_exit_handler();
  platform::exit_process(normal_exit_status);
}

}  // namespace runtime
