// The I/O gate: statements pass it around each effect on a file, and the
// thread that ends the run closes it so that no new effect starts behind
// the end-of-run work.
#pragma once

namespace runtime {

// Guards the effects that a statement has on files (a system write, an open,
// a truncation) against the end of the process begun on another thread:
// once a console event ends the run, no statement of the main thread can
// make such an effect any more; it waits here until the process is gone.
// Entering is also where a console event that has come is acted on before
// the next effect (on POSIX, where the main thread takes the events itself).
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
