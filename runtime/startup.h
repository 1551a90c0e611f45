// Start-up of the run-time and the entry point around the main sequence: the
// console control handler, the floating-point environment, the processor
// division check, the reentrancy mode, and the entry exception filter that
// turns processor exceptions into diagnostics.
#pragma once

namespace runtime {

// Run-time start-up; a second call does nothing.
void for_rtl_init_();

// The processor division check: diagnostic 201 on a flawed divider unless
// FOR_RUN_FLAWED_PENTIUM is true.
void for_check_flawed_pentium();

// Returns the previous mode; 3 only asks, any other value sets mode none.
int for_set_reentrancy(const int* mode);

// Runs the main sequence inside the entry exception filter, then the
// end-of-run work; returns the process exit status for main to return.
int run_main_sequence(void (*main_sequence)());

// Whether start-up reserved the room for an exception's trace context; the
// traceback and the debug exception depend on it.
bool trace_context_reserved();

// Gives back what start-up reserved (the last step of the end-of-run work).
void release_startup_buffers();

}  // namespace runtime
