// Console events and processor exceptions as signals, for the POSIX backend.
//
// Console events: SIGINT is control-C (event 0), SIGQUIT control-BREAK (1),
// SIGHUP the loss of the terminal, i.e. window close (2). The three are
// blocked in the whole process and taken by a thread of their own with
// sigwait, so the handler is ordinary code on its own thread, never a
// signal handler interrupting a statement of the main thread.
//
// Processor exceptions: the fault signals are caught on an alternate stack
// (so that a stack overflow can still be reported) and turned into the
// system exception codes of the run-time's exception table. A fault signal
// sent from outside that the system hands to the event thread is passed on
// to the main thread, whose handler and alternate stack it is meant for.
//
// A read of the controlling terminal that finds it hung up (files.cpp) is
// the window-close event: the event thread is told, and the reading thread
// waits for the end, for one second at most, before it takes the event
// itself.
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <cstdlib>
#include <thread>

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
std::uintptr_t main_stack_low = 0;
pthread_t main_thread;
std::atomic<bool> main_thread_known{false};

bool is_stack_overflow(std::uintptr_t addr, std::uintptr_t sp) {
  if (sp != 0 && addr <= sp && sp - addr <= stack_limit_margin) return true;
  return main_stack_low != 0 && addr + stack_guard_span >= main_stack_low &&
         addr < main_stack_low + stack_limit_margin;
}

// The system exception code of a fault signal. A signal sent by another
// process (si_code <= 0) has no fault details and takes the plain kind.
std::uint32_t exception_code(int sig, const siginfo_t* info, const fault_point& at) {
  const bool sent = info->si_code <= 0;
  switch (sig) {
    case SIGSEGV:
      if (!sent && is_stack_overflow(reinterpret_cast<std::uintptr_t>(info->si_addr), at.sp))
        return 0xC00000FDu;
      return 0xC0000005u;
    case SIGBUS:
      // A fault on a mapped file beyond its end is an in-page error.
      if (!sent && (info->si_code == BUS_ADRERR || info->si_code == BUS_OBJERR)) return 0xC0000006u;
      return 0x80000002u;
    case SIGILL:
      if (!sent && (info->si_code == ILL_PRVOPC || info->si_code == ILL_PRVREG)) return 0xC0000096u;
      return 0xC000001Du;
    case SIGTRAP:
      if (!sent && info->si_code == TRAP_TRACE) return 0x80000004u;
      return 0x80000003u;
    case SIGFPE:
      if (sent) return 0xC0000094u;
      switch (info->si_code) {
        case FPE_INTOVF: return 0xC0000095u;
        case FPE_FLTDIV: return 0xC000008Eu;
        case FPE_FLTOVF: return 0xC0000091u;
        case FPE_FLTUND: return 0xC0000093u;
        case FPE_FLTRES: return 0xC000008Fu;
        case FPE_FLTINV: return 0xC0000090u;
        case FPE_FLTSUB: return 0xC000008Cu;
        default: return 0xC0000094u;
      }
    default:
      return 0xC0000000u | static_cast<std::uint32_t>(sig);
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
  if (handler != nullptr && handler(exception_code(sig, info, at)))
    exit_now(0);  // a fault cannot be resumed; an accepting handler has ended the run
  // Declined: the default action ends the process, either when the faulting
  // instruction runs again or, for a sent signal, by sending it once more.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// --------------------------------------------------------------- console

constexpr int console_signals[] = {SIGINT, SIGQUIT, SIGHUP};
constexpr unsigned window_close_event = 2;

std::atomic<console_handler> installed_console_handler{nullptr};
// The devices that stand for the controlling terminal: the terminal itself
// when standard input is it, and the device that names it in any process.
dev_t controlling_terminal = 0;
dev_t terminal_alias = 0;

void sleep_ms(long ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

unsigned console_event(int sig) {
  switch (sig) {
    case SIGINT: return 0;
    case SIGQUIT: return 1;
    default: return 2;
  }
}

void console_thread(sigset_t set, console_handler handler) {
  for (;;) {
    int sig = 0;
    if (sigwait(&set, &sig) != 0) continue;
    // The run is already ending on another thread: the event changes nothing.
    if (process_ending.load()) continue;
    if (handler(console_event(sig))) continue;
    // Declined: the signal's default action, on this thread.
    ::signal(sig, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(sig);
  }
}

}  // namespace

namespace posix_detail {

// The terminal has hung up when a read of it failed or found no data and
// the device reports the hang-up; the end-of-file key gives no data too,
// but the terminal is still there.
void notice_terminal_hang_up(int fd) {
  console_handler handler = installed_console_handler.load();
  if (handler == nullptr) return;
  const int saved = errno;
  struct stat st{};
  pollfd p{fd, POLLIN, 0};
  const bool hung_up = fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev != 0 &&
                       (st.st_rdev == controlling_terminal || st.st_rdev == terminal_alias) &&
                       poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0;
  errno = saved;
  if (!hung_up) return;
  // The hang-up signal may be on its way or long gone to another process;
  // the event thread is told either way, and ends the run as window close.
  kill(getpid(), SIGHUP);
  constexpr long step_ms = 10;
  constexpr long longest_wait_ms = 1000;
  for (long waited = 0; waited < longest_wait_ms; waited += step_ms) sleep_ms(step_ms);
  // The event thread did not end the run: the event is taken here. When the
  // run turns out to be ending another way, this thread waits for the end.
  handler(window_close_event);
  for (;;) sleep_ms(1000);
}

}  // namespace posix_detail

bool install_console_handler(console_handler handler) {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return true;
  struct stat st{};
  if (isatty(STDIN_FILENO) && tcgetsid(STDIN_FILENO) == getsid(0) && fstat(STDIN_FILENO, &st) == 0)
    controlling_terminal = st.st_rdev;
  if (stat("/dev/tty", &st) == 0) terminal_alias = st.st_rdev;
  installed_console_handler.store(handler);
  sigset_t set;
  sigemptyset(&set);
  for (int sig : console_signals) sigaddset(&set, sig);
  // Blocked here, on the main thread before any other thread exists, so
  // that every thread inherits the mask and only the event thread takes them.
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return false;
  try {
    std::thread(console_thread, set, handler).detach();
  } catch (...) {
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    return false;
  }
  return true;
}

void install_exception_handler(exception_handler handler) {
  installed_exception_handler.store(handler);

  // A write to a pipe whose reader has gone fails with its error code, as
  // on Windows, instead of ending the process by a signal.
  ::signal(SIGPIPE, SIG_IGN);

  main_thread = pthread_self();
  main_thread_known.store(true);

  find_executable_path(executable_path, sizeof executable_path);
  take_module_map();
  // The first stack walk may load the unwinder; do it now, not in a fault.
  prepare_stack_walk();
  main_stack_low = main_thread_stack_low();

  static void* alternate = std::malloc(alternate_stack_size);
  if (alternate != nullptr) {
    stack_t ss{};
    ss.ss_sp = alternate;
    ss.ss_size = alternate_stack_size;
    sigaltstack(&ss, nullptr);
  }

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
