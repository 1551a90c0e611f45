// The end-of-run work and the ways to the end of the process. The handler is
// armed by the first connection of a unit, which registers the step that
// closes every unit; it does its work at most once, whichever way the process
// ends (STOP, a severe diagnostic, a console event, an exception).
#pragma once

#include <cstdint>

namespace runtime {

// The exit status of a run that ends normally (STOP, the end of the main
// sequence, an exception of severity error handled at the entry point).
inline constexpr std::uint32_t normal_exit_status = 0;

// How the run ends: normally (STOP, the end of the main sequence) or by a
// failure (a severe diagnostic, a console event, a processor exception).
enum class end_kind { normal, failure };

// Claims the end of the run for this thread: true when this thread is the
// first to claim it, or claimed it before; false when another thread ends
// the run, and the caller then waits for the end instead of ending it too.
// A failure claimed by the thread that is ending the run normally turns its
// ending into a failed one (a unit that cannot be closed after STOP).
bool claim_the_end(end_kind kind = end_kind::failure);

// Whether some way to the end has been claimed, and whether by this thread.
bool run_is_ending();
bool this_thread_ends_the_run();

// Whether the run is ending by a failure: a further failure met now (a
// close in the end-of-run work) is part of that ending, not reported.
bool run_is_ending_by_failure();

// Waits until the process is gone (another thread is ending it). Uses only
// sleeps, so a fault handler may wait here as well.
[[noreturn]] void wait_for_the_end();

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
