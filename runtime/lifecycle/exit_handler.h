// The end-of-run work and the ways to the end of the process. The handler is
// armed by the first connection of a unit, which registers the step that
// closes every unit; it does its work at most once, whichever way the process
// ends (STOP, a severe diagnostic, a console event, an exception).
#pragma once

#include <cstdint>

#include "runtime/lifecycle/run_end.h"

namespace runtime {

// The exit status of a run that ends normally (STOP, the end of the main
// sequence, an exception of severity error handled at the entry point).
inline constexpr std::uint32_t normal_exit_status = 0;

// Arms the exit handler with the step that closes all units. Later calls
// only keep it armed.
void arm_exit_handler(void (*close_all)());

// The end-of-run work: once, if armed; later calls do nothing.
void run_exit_handler();

// Runs the end-of-run work, then ends the process with *status (0 for null).
[[noreturn]] void exit_run(const int* status);

// The end-of-run work after the main sequence returns or after an exception
// that the entry point handled.
void finish_runtime();

}  // namespace runtime
