// The end of the run as the threads meet it: the claim on the end, the wait
// for an end under way on another thread, the I/O gate that no new effect on
// a file passes once the end has begun, the writer's turn on the error
// stream, and the one bound on every wait that the end makes.
#pragma once

#include <chrono>

namespace runtime {

// The one bound on what the end of the run waits for: the effects under way
// on another thread when the gate closes, the writer's turn, the choice of
// the error stream, and on POSIX everything written after a console event
// (the record under way, the event's line, the end-of-run work).
inline constexpr std::chrono::milliseconds end_bound{1000};

// How the run ends: normally (STOP, the end of the main sequence) or by a
// failure (a severe diagnostic, a console event, a processor exception).
enum class end_kind { normal, failure };

// Claims the end of the run for this thread: true when this thread is the
// first to claim it, or claimed it before; false when another thread ends
// the run. A failure claimed by the thread that is ending the run normally
// turns its ending into a failed one (a unit that cannot be closed after
// STOP).
bool claim_the_end(end_kind kind);

// Claims the end of the run, or, when another thread ends it, waits there
// for the process to go: every way to the end takes it so.
void take_the_end(end_kind kind);

// Whether some way to the end has been claimed, and whether by this thread.
bool run_is_ending();
bool this_thread_ends_the_run();

// Whether the run is ending by a failure: a further failure met now (a
// close in the end-of-run work) is part of that ending, not reported.
bool run_is_ending_by_failure();

// Waits until the process is gone (another thread is ending it). Uses only
// sleeps, so a fault handler may wait here as well.
[[noreturn]] void wait_for_the_end();

// The I/O gate. Statements pass it around each effect that they have on
// files (a system write, an open, a truncation): once the thread that ends
// the run has closed it, no statement of another thread can start such an
// effect; it waits at the gate until the process is gone. Entering is also
// where a console event that has come is acted on before the next effect
// (on POSIX, where the main thread takes the events itself).
void io_gate_enter();
void io_gate_leave();

struct io_gate {
  io_gate() { io_gate_enter(); }
  ~io_gate() { io_gate_leave(); }
  io_gate(const io_gate&) = delete;
  io_gate& operator=(const io_gate&) = delete;
};

// Taken by the thread that ends the run; never released. It waits for the
// effects under way on other threads for the bound at most; an effect
// still blocked after that is left behind, and its thread stays at the
// gate when it comes back.
void io_gate_close();

// The turn to write on the error stream, held for the span of one
// diagnostic or line: one thread writes at a time, so that a console
// event's line never lands inside a diagnostic of the main thread. It is
// waited for the bound at most (a stream that does not drain holds
// everybody up alike), and a thread whose own write was interrupted (the
// fault path) takes it at once.
class writer_turn {
 public:
  writer_turn();
  ~writer_turn();
  writer_turn(const writer_turn&) = delete;
  writer_turn& operator=(const writer_turn&) = delete;

 private:
  bool held_ = false;
};

}  // namespace runtime
