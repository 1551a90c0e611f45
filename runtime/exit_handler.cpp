// The end-of-run work and the gate on file effects. The exit handler is
// armed when the first unit connects; whichever way the run ends, the first
// pass disarms it (atomically, so a console event racing a severe failure
// runs the work once) and closes every unit through the step that the I/O
// room registered, then releases the start-up buffers. A failing close
// issues its own severe diagnostic, which finds the handler disarmed.
#include "runtime/exit_handler.h"

#include <atomic>
#include <iterator>
#include <mutex>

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

// Recursive, so that the thread that holds the gate can still finish its
// own work (a severe failure inside a guarded effect closes the units, which
// passes the gate again). Never destroyed: it may still be held while the
// process's exit-time destructors run.
std::recursive_mutex& gate() {
  static auto* g = new std::recursive_mutex;
  return *g;
}

}  // namespace

void arm_exit_handler(void (*close_all)()) {
  close_all_units.store(close_all);
  armed.store(true);
}

void for__exit_handler() {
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

void io_gate_enter() { gate().lock(); }
void io_gate_leave() { gate().unlock(); }
void io_gate_close() { gate().lock(); }

}  // namespace runtime
