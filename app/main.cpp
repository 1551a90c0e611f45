// The process entry: the command-line requests for the usage and the
// version, otherwise run-time start-up, then the main sequence inside the
// entry exception filter. Any other argument is ignored.
#include "app/command_line.h"
#include "app/main_sequence.h"
#include "runtime/startup.h"

int main(int argc, char** argv) {
  if (app::answer_command_line(argc, argv)) return 0;
  runtime::start_runtime();
  return runtime::run_main_sequence(app::main_sequence);
}
