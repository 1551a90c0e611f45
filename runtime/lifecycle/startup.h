// Start-up of the run-time and the entry point around the main sequence: the
// console control handler, the floating-point environment, the processor
// division check, and the entry exception filter that
// turns processor exceptions into diagnostics.
#pragma once

namespace runtime {

// Registers the console control handler, once; later calls give the first
// one's result. Called as early as start-up allows: before it, a console
// signal takes the system's default action (on POSIX the program ends at
// once, killed by the signal, without a message).
bool install_console_events();

// Run-time start-up, once per process, before run_main_sequence.
void start_runtime();

// Whether the processor divides floating-point numbers exactly: diagnostic
// 201 on a flawed divider unless FOR_RUN_FLAWED_PENTIUM is true.
void check_floating_division();

// Runs the main sequence inside the entry exception filter, then the
// end-of-run work; returns the process exit status for main to return.
int run_main_sequence(void (*main_sequence)());

// Whether start-up has made the traceback context ready and the end-of-run
// work has not yet given it up; the traceback and the debug exception
// depend on it.
bool traceback_context_ready();

// Gives the traceback context up (the last step of the end-of-run work).
void release_traceback_context();

}  // namespace runtime
