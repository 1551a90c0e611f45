// The process entry: the console events, taken from the program's static
// initialisation on; the command-line requests for the usage and the
// version, otherwise run-time start-up, then the main sequence inside the
// entry exception filter. Any other argument is ignored.
#include "app/command_line.h"
#include "app/main_sequence.h"
#include "runtime/lifecycle/startup.h"

namespace {

// The console events are the run's from the program's static
// initialisation on, ahead of main and of the command line.
[[maybe_unused]] const bool console_events_installed = runtime::install_console_events();

}  // namespace

int main(int argc, char** argv) {
  if (app::answer_command_line(argc, argv)) return 0;
  runtime::start_runtime();
  return runtime::run_main_sequence(app::main_sequence);
}
