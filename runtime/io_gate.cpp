// The gate on the effects that a statement has on files (a system write, an
// open, a truncation): once the thread that ends the run closes it, no
// statement of another thread can start such an effect; the effects already
// under way are waited for, one second at most. Each first pass also acts
// on a console event that has come, so that the event ends the run before
// the statement's next effect.
#include "runtime/io_gate.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include "runtime/console_events.h"
#include "runtime/exit_handler.h"

namespace runtime {
namespace {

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
// The closer sleeps on a condition while it waits, and for one second at
// most: an effect that is still under way then (a write blocked on a pipe
// that nobody reads, a terminal that does not drain) cannot be waited for,
// and the run ends without it; the thread making it finds the gate shut
// whenever it comes back.
std::atomic<bool> shut{false};
std::atomic<int> threads_inside{0};
thread_local int depth_here = 0;  // this thread's passes under way
thread_local bool closed_here = false;
//
// The mutex and the condition are never destroyed: the thread that ends the
// run (a console event's, on Windows) runs the exit-time work while another
// thread may still be inside the gate, or notifying the closer on its way
// out, and a destroyed condition under a notify is undefined.
template <typename T>
class never_destroyed {
 public:
  never_destroyed() { new (storage_) T(); }
  T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};
never_destroyed<std::mutex> gate_mutex;
never_destroyed<std::condition_variable> gate_left;
constexpr auto longest_gate_wait = std::chrono::seconds(1);

}  // namespace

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
  if (shut.load()) {
    // The closer may be asleep on the count: wake it. Taking the mutex
    // first means it is either before its look at the count or asleep.
    { std::lock_guard<std::mutex> hold(gate_mutex.get()); }
    gate_left.get().notify_all();
  }
}

void io_gate_close() {
  if (closed_here) return;
  if (shut.exchange(true)) wait_for_the_end();
  closed_here = true;
  // This thread's own pass, when it is inside, is not waited for; it stays
  // inside for good, so it passes the gate from now on.
  const int own = depth_here > 0 ? 1 : 0;
  {
    std::unique_lock<std::mutex> hold(gate_mutex.get());
    gate_left.get().wait_for(hold, longest_gate_wait, [own] { return threads_inside.load() <= own; });
  }
  ++depth_here;
}

}  // namespace runtime
