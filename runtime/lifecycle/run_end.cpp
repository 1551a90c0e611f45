// The end of the run, where the threads meet it. One thread ends the run:
// the first to claim the end (a console event, STOP, a severe diagnostic, a
// fault) owns it, and every other way to the end met on another thread
// waits there for the process to go. What is synchronised here, and why:
// on Windows the system runs the console handler on a thread of its own,
// beside the main sequence, so the claim, the I/O gate and the writer's
// turn are shared between that thread and the main thread (atomics, which
// the thread that closes the gate watches, in short sleeps, for an effect
// under way to leave); on POSIX the events are taken on the main thread, and what
// its signal handlers share with it is the event's note, in the platform
// layer. Every wait of the end is bounded by one bound (a write that never
// drains would hold the end up for good), and on POSIX the same bound
// covers everything written after a console event.
#include "runtime/lifecycle/run_end.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "runtime/lifecycle/console_events.h"

namespace runtime {
namespace {

// ------------------------------------------------------------- the claim

std::atomic<bool> end_claimed{false};
std::atomic<bool> ending_by_failure{false};
thread_local bool end_owned_here = false;

// ------------------------------------------------------------- the gate

// The gate is passed on every record, so its open state costs one atomic
// count each way and no lock. A thread passes it again freely while it is
// inside (a severe failure inside a guarded effect closes the units, which
// passes the gate again), and so does the thread that closed it. Closing
// marks the gate shut, then waits for the effects already under way on
// other threads; a thread that comes to the gate after that, or a second
// thread that tries to close it, stays at the gate until the process is
// gone. Both sides announce themselves before they look at the other
// (sequentially consistent), so one of them always sees the other.
//
// The closer looks at the count in sleeps of a millisecond while it waits,
// and for the bound at most: an effect that is still under way then (a
// write blocked on a pipe that nobody reads, a terminal that does not
// drain) cannot be waited for, and the run ends without it; the thread
// making it finds the gate shut whenever it comes back. Only the end of the
// run waits so, and only where another thread is inside: there is no lock
// or condition to tear down under a thread that is still on its way out.
std::atomic<bool> shut{false};
std::atomic<int> threads_inside{0};
thread_local int depth_here = 0;  // this thread's passes under way
thread_local bool closed_here = false;

// Every wait of the end for another thread: `done` looked at in sleeps of
// a millisecond, for the bound at most. Whether it came true.
template <typename Done>
bool within_the_bound(Done done) {
  const auto give_up = std::chrono::steady_clock::now() + end_bound;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// ----------------------------------------------------- the writer's turn

// The writer: the address of a per-thread mark, null when free.
std::atomic<const void*> writer{nullptr};
thread_local char this_thread_mark;

}  // namespace

bool claim_the_end(end_kind kind) {
  if (!end_owned_here) {
    if (end_claimed.exchange(true)) return false;
    end_owned_here = true;
  }
  if (kind == end_kind::failure) ending_by_failure.store(true);
  return true;
}

void take_the_end(end_kind kind) {
  if (!claim_the_end(kind)) wait_for_the_end();
}

bool run_is_ending() { return end_claimed.load(); }

bool this_thread_ends_the_run() { return end_owned_here; }

bool run_is_ending_by_failure() { return ending_by_failure.load(); }

void wait_for_the_end() {
  // Plain sleeps: this is also the wait of a fault handler.
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

void io_gate_enter() {
  if (depth_here > 0) {
    ++depth_here;
    return;
  }
  // A console event that has come is acted on before the statement's next
  // effect on a file (on POSIX this is where the main thread takes it when
  // it is not waiting in a read or write).
  act_on_received_event();
  threads_inside.fetch_add(1);
  if (shut.load()) {
    threads_inside.fetch_sub(1);
    wait_for_the_end();
  }
  depth_here = 1;
}

void io_gate_leave() {
  if (--depth_here != 0) return;
  threads_inside.fetch_sub(1);
}

void io_gate_close() {
  if (closed_here) return;
  if (shut.exchange(true)) wait_for_the_end();  // a second closer
  closed_here = true;
  // This thread's own pass, when it is inside, is not waited for; it stays
  // inside for good, so it passes the gate from now on.
  const int own = depth_here > 0 ? 1 : 0;
  within_the_bound([own] { return threads_inside.load() <= own; });
  ++depth_here;
}


writer_turn::writer_turn() {
  const void* mine = &this_thread_mark;
  if (writer.load() == mine) return;  // a write of this thread was interrupted
  held_ = within_the_bound([mine] {
    const void* expected = nullptr;
    return writer.compare_exchange_strong(expected, mine);
  });
}

writer_turn::~writer_turn() {
  if (held_) writer.store(nullptr);
}

}  // namespace runtime
