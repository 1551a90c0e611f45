// The end-of-run work and the ways to the end of the process. The handler is
// armed by the first connection of a unit, which registers the step that
// closes every unit; it does its work at most once, whichever way the process
// ends (STOP, a severe diagnostic, a console event, an exception).
#pragma once

#include <cstdint>

namespace runtime {

// Claims the end of the run for this thread: true when this thread is the
// first to claim it, or claimed it before; false when another thread ends
// the run, and the caller then waits for the end instead of ending it too.
bool claim_the_end();

// Waits until the process is gone (another thread is ending it). Uses only
// sleeps, so a fault handler may wait here as well.
[[noreturn]] void wait_for_the_end();

// Arms the exit handler with the step that closes all units. Later calls
// only keep it armed.
void arm_exit_handler(void (*close_all)());

// The end-of-run work: once, if armed; later calls do nothing.
void for__exit_handler();

// Runs the end-of-run work, then ends the process with *status (0 for null).
[[noreturn]] void for_exit(const int* status);

// The end-of-run work after the main sequence returns or after an exception
// that the entry point handled.
void for_rtl_finish_();

// Guards the effects that a statement has on files (a system write, an open,
// a truncation) against the end of the process begun on another thread:
// once a console event ends the run, no statement of the main thread can
// make such an effect any more; it waits here until the process is gone.
void io_gate_enter();
void io_gate_leave();

struct io_gate {
  io_gate() { io_gate_enter(); }
  ~io_gate() { io_gate_leave(); }
  io_gate(const io_gate&) = delete;
  io_gate& operator=(const io_gate&) = delete;
};

// Taken by the thread that ends the run; never released. It waits for the
// effects under way on other threads for one second at most; an effect
// still blocked after that is left behind, and its thread stays at the
// gate when it comes back.
void io_gate_close();

}  // namespace runtime
