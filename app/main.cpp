// The process entry: run-time start-up, then the main sequence inside the
// entry exception filter. The program takes no command-line arguments.
#include "app/main_sequence.h"
#include "runtime/startup.h"

int main() {
  runtime::for_rtl_init_();
  return runtime::run_main_sequence(app::main_sequence);
}
