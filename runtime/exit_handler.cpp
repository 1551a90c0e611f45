// The end-of-run work, the claim on the end of the run and the gate on file
// effects. The exit handler is armed when the first unit connects; whichever
// way the run ends, the first pass disarms it and closes every unit through
// the step that the I/O room registered, then releases the start-up
// buffers. A failing close issues its own severe diagnostic, which finds the
// handler disarmed. Only one thread ends the run: the first to claim the end
// (a console event, STOP, a severe diagnostic, a fault) owns it, and every
// other way to the end met on another thread waits for the process to go.
#include "runtime/exit_handler.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <thread>

#include "platform/platform.h"
#include "runtime/catalogue.h"
#include "runtime/diagnostics.h"
#include "runtime/startup.h"

namespace runtime {
namespace {

std::atomic<bool> armed{false};
std::atomic<void (*)()> close_all_units{nullptr};

// Floating-point trap counting: a kind is reported at exit only when the
// exception mode word asks for it to be counted. Nothing in this program
// sets that word, so no report is ever written.
struct trap_kind {
  std::uint32_t mode_bit;
  std::uint32_t id;
};
constexpr trap_kind trap_kinds[] = {
    {0x01, make_id(sev_info, 297)},  // invalid
    {0x02, make_id(sev_info, 298)},  // overflow
    {0x04, make_id(sev_info, 299)},  // divide by zero
    {0x08, make_id(sev_info, 300)},  // underflow
};
constexpr std::uint32_t exception_mode_word = 0;
constexpr int trap_counts[4] = {};

void report_trap_counts() {
  for (std::size_t k = 0; k < std::size(trap_kinds); ++k)
    if ((exception_mode_word & trap_kinds[k].mode_bit) != 0 && trap_counts[k] != 0)
      for__issue_diagnostic(trap_kinds[k].id, 1, trap_counts[k]);
}

std::atomic<bool> end_claimed{false};
thread_local bool end_owned_here = false;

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
std::mutex gate_mutex;
std::condition_variable gate_left;
constexpr auto longest_gate_wait = std::chrono::seconds(1);

}  // namespace

bool claim_the_end() {
  if (end_owned_here) return true;
  if (end_claimed.exchange(true)) return false;
  end_owned_here = true;
  return true;
}

void wait_for_the_end() {
  // Plain sleeps: this is also the wait of a fault handler.
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

void arm_exit_handler(void (*close_all)()) {
  close_all_units.store(close_all);
  armed.store(true);
}

void for__exit_handler() {
  if (!claim_the_end()) wait_for_the_end();
  report_trap_counts();
  if (!armed.exchange(false)) return;
  if (void (*close_all)() = close_all_units.load()) close_all();
  release_startup_buffers();
}

void for_exit(const int* status) {
  for__exit_handler();
  platform::exit_process(static_cast<std::uint32_t>(status != nullptr ? *status : 0));
}

void for_rtl_finish_() { for__exit_handler(); }

void io_gate_enter() {
  if (depth_here > 0) {
    ++depth_here;
    return;
  }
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
    { std::lock_guard<std::mutex> hold(gate_mutex); }
    gate_left.notify_all();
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
    std::unique_lock<std::mutex> hold(gate_mutex);
    gate_left.wait_for(hold, longest_gate_wait, [own] { return threads_inside.load() <= own; });
  }
  ++depth_here;
}

}  // namespace runtime
