// Console events and processor exceptions as signals, for the POSIX backend.
//
// Console events: SIGINT is control-C (event 0), SIGQUIT control-BREAK (1),
// SIGHUP the loss of the terminal, i.e. window close (2). There is no thread
// for them: their handlers, on the main thread, only note the event and
// interrupt a call that waits (no SA_RESTART). The main thread acts on the
// note at once when it is in a read or write that waits, and otherwise at
// its next statement (the I/O gate asks), so the run's handler is ordinary
// code, never run inside a signal handler. No event is lost between the last
// look at the note and a call that begins to wait: a handler that finds the
// main thread there arms a short timer of the program's own whose signal
// interrupts the call. A write under way when the event comes is given the
// bound of the end of the run to finish its record, as long as the
// end-of-run work would wait for it on Windows; what is written after it
// shares that bound.
//
// Processor exceptions: the fault signals are caught on an alternate stack
// (so that a stack overflow can still be reported) and turned into the
// system exception codes of the run-time's exception table. A fault signal
// sent from outside that the system hands to another thread (a sanitizer's
// run-time has some) is passed on to the main thread, whose handler and
// alternate stack it is meant for.
//
// A read or write of the controlling terminal that finds it hung up
// (files.cpp) is the window-close event, taken there and then.
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "platform/exception_codes.h"
#include "platform/platform.h"
#include "platform/posix/internal.h"
#include "platform/posix/per_system.h"

namespace platform {

using namespace posix_detail;

namespace {

// --------------------------------------------------------------- faults

constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP};
constexpr std::size_t alternate_stack_size = 256 * 1024;
// A fault this close to the main thread's stack limit, or just below the
// stack pointer, is a stack overflow rather than a stray access.
constexpr std::uintptr_t stack_limit_margin = 64 * 1024;
constexpr std::uintptr_t stack_guard_span = 1024 * 1024 + stack_limit_margin;

std::atomic<exception_handler> installed_exception_handler{nullptr};
pthread_t main_thread;
std::atomic<bool> main_thread_known{false};

// The main thread's stack limit is learnt here, in the fault, and not at
// start-up: on Linux it takes a read of the process's memory map, which a
// run without a fault would pay for nothing (per_system.cpp makes it with
// calls that are safe in a signal handler).
bool is_stack_overflow(std::uintptr_t addr, std::uintptr_t sp) {
  if (sp != 0 && addr <= sp && sp - addr <= stack_limit_margin) return true;
  const std::uintptr_t main_stack_low = main_thread_stack_low();
  return main_stack_low != 0 && addr + stack_guard_span >= main_stack_low &&
         addr < main_stack_low + stack_limit_margin;
}

// The system exception code of a fault signal. A signal sent by another
// process (si_code <= 0) has no fault details and takes the plain kind.
std::uint32_t code_of_signal(int sig, const siginfo_t* info, const fault_point& at) {
  namespace code = exception_code;
  const bool sent = info->si_code <= 0;
  switch (sig) {
    case SIGSEGV:
      if (!sent && is_stack_overflow(reinterpret_cast<std::uintptr_t>(info->si_addr), at.sp))
        return code::stack_overflow;
      return code::access_violation;
    case SIGBUS:
      // A fault on a mapped file beyond its end is an in-page error.
      if (!sent && (info->si_code == BUS_ADRERR || info->si_code == BUS_OBJERR)) return code::in_page_error;
      return code::datatype_misalignment;
    case SIGILL:
      if (!sent && (info->si_code == ILL_PRVOPC || info->si_code == ILL_PRVREG)) return code::privileged_instruction;
      return code::illegal_instruction;
    case SIGTRAP:
      if (!sent && info->si_code == TRAP_TRACE) return code::single_step;
      return code::breakpoint;
    case SIGFPE:
      if (sent) return code::integer_divide_by_zero;
      switch (info->si_code) {
        case FPE_INTOVF: return code::integer_overflow;
        case FPE_FLTDIV: return code::float_divide_by_zero;
        case FPE_FLTOVF: return code::float_overflow;
        case FPE_FLTUND: return code::float_underflow;
        case FPE_FLTRES: return code::float_inexact_result;
        case FPE_FLTINV: return code::float_invalid_operation;
        case FPE_FLTSUB: return code::array_bounds_exceeded;
        default: return code::integer_divide_by_zero;
      }
    default:
      return code::error_severity | static_cast<std::uint32_t>(sig);
  }
}

void fault_handler(int sig, siginfo_t* info, void* context) {
  const bool sent = info->si_code <= 0;
  if (sent && main_thread_known.load() && !pthread_equal(pthread_self(), main_thread)) {
    pthread_kill(main_thread, sig);
    return;
  }
  const fault_point at = fault_point_of(context);
  judge_fault_point(at.pc, sent);
  exception_pc.store(at.pc);
  exception_context.store(context);
  exception_handler handler = installed_exception_handler.load();
  if (handler != nullptr && handler(code_of_signal(sig, info, at)))
    exit_now(0);  // a fault cannot be resumed; an accepting handler has ended the run
  // Declined: the default action ends the process, either when the faulting
  // instruction runs again or, for a sent signal, by sending it once more.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// --------------------------------------------------------------- console

constexpr int console_signals[] = {SIGINT, SIGQUIT, SIGHUP};
constexpr int no_event = -1;
constexpr int window_close_event = 2;
// Everything written once an event has come shares one bound, given at
// installation: the record under way, the event's diagnostic line and the
// end-of-run work. A call that waits when the bound has run out is given a
// last short moment (a stream that drains takes a line in far less), and
// then the run ends with the event's status, without what was still to be
// written. The step of the wake-up that interrupts a call which began to
// wait just after a signal came is as short.
constexpr long wake_up_ms = 10;
constexpr long last_moment_ms = 50;

std::atomic<console_handler> installed_console_handler{nullptr};
long bound_after_event_ms = 0;
// The first console event that came (-1: none yet). Later ones change
// nothing: the run has one ending.
std::atomic<int> received_event{no_event};
// Set once the event has been acted on (the run ended by it, or found
// ending already).
std::atomic<bool> event_taken{false};
// Set while the event owns the end of the run: received and not yet
// taken, or taken and ending the run (not found ending another way).
// The wake-up and the bound serve such an event only.
volatile sig_atomic_t event_owns_end = 0;
// Set while the main thread is between its last look at received_event and
// the return of a call that may wait.
volatile sig_atomic_t in_waiting_call = 0;
// Set while a wake-up may be on its way.
volatile sig_atomic_t wake_up_armed = 0;
// Whether window close is an event of this run (SIGHUP not inherited as
// ignored).
bool window_close_handled = false;
// The device of the controlling terminal when standard input is it.
dev_t controlling_terminal = 0;
// The moment the bound after the event runs out (0: the main thread has not
// seen the event yet). Touched by the main thread only.
std::int64_t bound_end_ms = 0;

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the signal handlers use these atomics");

int console_event(int sig) {
  switch (sig) {
    case SIGINT: return 0;
    case SIGQUIT: return 1;
    default: return window_close_event;
  }
}

std::int64_t now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// ------------------------------------------------- the program's wake-up
//
// The wake-up is a timer and a signal of the program's own: a real-time
// signal from a POSIX timer, which nothing inherits across exec. SIGALRM and
// the interval timer stay the caller's: a time limit set before exec still
// ends the program by SIGALRM, as does a SIGALRM sent from outside. A
// system without POSIX timers (macOS) has only the interval timer, and its
// wake-up takes SIGALRM.
#if defined(_POSIX_TIMERS) && _POSIX_TIMERS > 0 && defined(SIGRTMIN)
timer_t wake_up_timer;
bool wake_up_made = false;
int wake_up_signal() { return SIGRTMIN; }
void make_wake_up() {
  sigevent ev{};
  ev.sigev_notify = SIGEV_SIGNAL;
  ev.sigev_signo = wake_up_signal();
  wake_up_made = timer_create(CLOCK_MONOTONIC, &ev, &wake_up_timer) == 0;
}
void set_wake_up(long ms) {
  if (!wake_up_made) return;
  itimerspec t{};
  t.it_value.tv_sec = ms / 1000;
  t.it_value.tv_nsec = (ms % 1000) * 1000000;
  timer_settime(wake_up_timer, 0, &t, nullptr);
}
#else
int wake_up_signal() { return SIGALRM; }
void make_wake_up() {}
void set_wake_up(long ms) {
  itimerval t{};
  t.it_value.tv_sec = ms / 1000;
  t.it_value.tv_usec = (ms % 1000) * 1000;
  setitimer(ITIMER_REAL, &t, nullptr);
}
#endif

// One wake-up signal after ms (ms > 0): it interrupts a call that waits by
// then. Safe in a signal handler.
void arm_wake_up(long ms) {
  wake_up_armed = 1;
  set_wake_up(ms);
}

[[gnu::noinline, gnu::cold]] void disarm_wake_up() {
  wake_up_armed = 0;
  set_wake_up(0);
}

// A call that began to wait just after a signal came cannot have been
// interrupted by it; the wake-up interrupts it shortly after, and again as
// long as the call waits for an event that owns the end.
void wake_up_if_waiting() {
  if (in_waiting_call != 0 && event_owns_end != 0) arm_wake_up(wake_up_ms);
}

// The signal handlers only note the event and, by being handlers without
// SA_RESTART, make a call that waits return with EINTR; the main thread acts
// on the note (platform::act_on_console_event, before_waiting_call).
void note_console_signal(int sig) {
  const int saved = errno;
  int expected = no_event;
  if (received_event.compare_exchange_strong(expected, console_event(sig))) event_owns_end = 1;
  wake_up_if_waiting();
  errno = saved;
}

void note_wake_up(int) {
  const int saved = errno;
  wake_up_if_waiting();
  errno = saved;
}

// The main thread has seen the event: the bound starts.
void start_bound() {
  if (bound_end_ms == 0) bound_end_ms = now_ms() + bound_after_event_ms;
}

// Acts on the event that came: the handler ends the run, or finds it ending
// already and returns (the event changes nothing then); a declined event
// takes the signal's default action. Out of line, as the rest of what an
// event sets off: the look for an event is made at every statement and
// every call that may wait, and costs no more than the look.
[[gnu::noinline, gnu::cold]] void take_event(int event) {
  if (event_taken.exchange(true)) return;
  start_bound();
  in_waiting_call = 0;
  console_handler handler = installed_console_handler.load();
  if (handler == nullptr) return;
  const bool ending_already = handler(static_cast<unsigned>(event));
  event_owns_end = 0;
  if (ending_already) return;
  const int sig = event == 0 ? SIGINT : event == 1 ? SIGQUIT : SIGHUP;
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Whether a character device stands for the controlling terminal: the
// terminal itself, or the device that names it in any process, learnt when
// a call has failed on one (the only time it is asked).
bool is_controlling_terminal(dev_t device) {
  if (device == controlling_terminal) return true;
  struct stat alias{};
  return stat("/dev/tty", &alias) == 0 && device == alias.st_rdev;
}

// Whether fd is the controlling terminal and has hung up; the end-of-file
// key gives no data too, but the terminal is still there.
bool terminal_hung_up(int fd) {
  struct stat st{};
  pollfd p{fd, POLLIN, 0};
  return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev != 0 &&
         is_controlling_terminal(st.st_rdev) && poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0;
}

}  // namespace

void act_on_console_event() {
  const int event = received_event.load();
  if (event != no_event) take_event(event);
}

namespace posix_detail {

namespace {

// A call that may wait, with an event received.
[[gnu::noinline, gnu::cold]] void meet_event_before_call(waiting_call call, int event) {
  start_bound();
  const std::int64_t left = bound_end_ms - now_ms();
  if (!event_taken.load()) {
    // A record under way is given the bound to reach the file whole; any
    // other call ends the run as the event at once.
    if (call == waiting_call::write && left > 0) {
      arm_wake_up(static_cast<long>(left));
      return;
    }
    take_event(event);
    in_waiting_call = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
  }
  if (event_owns_end != 0) arm_wake_up(left > 0 ? static_cast<long>(left) : last_moment_ms);
}

}  // namespace

void before_waiting_call(waiting_call call) {
  in_waiting_call = 1;
  // The mark is made before the look; a handler that comes between the two
  // is seen by the look, one that comes after it sees the mark.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const int event = received_event.load();
  if (event != no_event) meet_event_before_call(call, event);
}

void after_waiting_call() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  in_waiting_call = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (wake_up_armed != 0) disarm_wake_up();
}

void go_on_after_interruption() {
  if (event_owns_end == 0 || !event_taken.load() || bound_end_ms == 0 || now_ms() < bound_end_ms) return;
  // The bound has run out with the call still waiting: the run ends as the
  // event, without the rest of what was being written.
  exit_now(static_cast<std::uint32_t>(received_event.load()));
}

void notice_terminal_hang_up(int fd) {
  if (!window_close_handled || installed_console_handler.load() == nullptr) return;
  const int saved = errno;
  const bool hung_up = terminal_hung_up(fd);
  errno = saved;
  if (!hung_up) return;
  // The hang-up signal may be on its way or long gone to another process:
  // the failed call is the window closing either way, unless another event
  // came first.
  int expected = no_event;
  if (received_event.compare_exchange_strong(expected, window_close_event)) event_owns_end = 1;
  take_event(received_event.load());
  errno = saved;
}

}  // namespace posix_detail

// Each console signal that the process did not inherit as ignored gets the
// noting handler, on the main thread, without SA_RESTART; an inherited
// SIG_IGN stays (nohup, a background job of a script). The three and the
// wake-up are blocked while one of their handlers runs, so one note is made
// at a time.
//
// Each handler is set in one call that also gives the action before it; an
// action that was SIG_IGN is put back at once. The signals are held back
// meanwhile, so that an ignored one that comes in between is not noted: it
// waits, and putting SIG_IGN back discards it.
bool install_console_handler(console_handler handler, long bound_ms) {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return true;
  bound_after_event_ms = bound_ms;
  installed_console_handler.store(handler);
  sigset_t ours;
  sigemptyset(&ours);
  for (int sig : console_signals) sigaddset(&ours, sig);
  sigaddset(&ours, wake_up_signal());
  bool ok = pthread_sigmask(SIG_BLOCK, &ours, nullptr) == 0;
  struct sigaction sa{};
  sa.sa_handler = note_console_signal;
  sa.sa_flags = 0;
  sa.sa_mask = ours;
  for (int sig : console_signals) {
    struct sigaction old{};
    if (sigaction(sig, &sa, &old) != 0) {
      ok = false;
      continue;
    }
    if (old.sa_handler == SIG_IGN && (old.sa_flags & SA_SIGINFO) == 0) {
      if (sigaction(sig, &old, nullptr) != 0) ok = false;
      continue;
    }
    if (sig == SIGHUP) window_close_handled = true;
  }
  struct sigaction wake = sa;
  wake.sa_handler = note_wake_up;
  if (sigaction(wake_up_signal(), &wake, nullptr) != 0) ok = false;
  // A system that gives no timer (its pending signals used up) runs without
  // the wake-up: only an event in the instant between the last look and a
  // call that waits then waits with that call.
  make_wake_up();
  // Let go, with any mask inherited from the parent, which would hold the
  // signals back for good.
  if (pthread_sigmask(SIG_UNBLOCK, &ours, nullptr) != 0) ok = false;
  // Standard input's terminal, learnt once the handlers are in, while it
  // is there: a hang-up is looked for only after a call has failed.
  struct stat st{};
  if (isatty(STDIN_FILENO) && tcgetsid(STDIN_FILENO) == getsid(0) && fstat(STDIN_FILENO, &st) == 0)
    controlling_terminal = st.st_rdev;
  return ok;
}

void install_exception_handler(exception_handler handler) {
  installed_exception_handler.store(handler);

  // A write to a pipe whose reader has gone fails with its error code, as
  // on Windows, instead of ending the process by a signal.
  ::signal(SIGPIPE, SIG_IGN);

  main_thread = pthread_self();
  main_thread_known.store(true);

  take_module_map();
  // The first stack walk sets up the unwinder's state (and loads it where
  // it is a library of its own); do it now, not in a fault.
  prepare_stack_walk();

  // In the program's zeroed data: no allocation at start, and no memory
  // until a fault runs on it.
  alignas(64) static char alternate[alternate_stack_size];
  stack_t ss{};
  ss.ss_sp = alternate;
  ss.ss_size = alternate_stack_size;
  sigaltstack(&ss, nullptr);

  struct sigaction sa{};
  sa.sa_sigaction = fault_handler;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (int sig : fault_signals) sigaction(sig, &sa, nullptr);
}

// There is no system exception to raise: the exception goes straight to the
// installed handler, and the walk starts at the point that raised it. When
// it is declined the process ends with the code, as an unhandled exception.
void raise_noncontinuable(std::uint32_t code) {
#if defined(__GNUC__) || defined(__clang__)
  exception_pc.store(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
#endif
  exception_handler handler = installed_exception_handler.load();
  if (handler != nullptr) handler(code);
  exit_now(code);
}

}  // namespace platform
