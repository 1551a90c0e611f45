// The process half of the Win32 backend: ending the process with the full
// 32-bit status, the floating-point control word, the console control
// handler, the unhandled-exception filter that stands for the structured
// exception handler around the main sequence, the redirection of the error
// stream and the debugging aids. The stack walk has a file of its own.
//
// Console events come from the system on a thread it creates for each of
// them (CTRL_C_EVENT 0, CTRL_BREAK_EVENT 1, CTRL_CLOSE_EVENT 2), which is
// exactly what the run-time's handler expects. Processor exceptions reach
// the run-time through the unhandled-exception filter, on the faulting
// thread; the filter keeps the exception's context so that the traceback
// starts at the faulting instruction.
#include <windows.h>

#include <float.h>
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__SSE__))
#include <xmmintrin.h>
#endif

#include <atomic>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/win32/exception_context.h"

namespace platform {
namespace {

// --------------------------------------------------------------- ending

std::atomic<bool> process_ending{false};
thread_local bool this_thread_ends_process = false;

// --------------------------------------------------------------- console

std::atomic<console_handler> installed_console_handler{nullptr};
// The first abort event that came (-1: none), noted before the handler
// runs, so that a severe failure that the main thread meets meanwhile finds
// it and leaves the ending to the event.
std::atomic<int> received_event{-1};

BOOL WINAPI console_routine(DWORD event) {
  // The run is already ending on another thread: the event changes nothing.
  if (process_ending.load()) return TRUE;
  console_handler handler = installed_console_handler.load();
  if (handler == nullptr || event > CTRL_CLOSE_EVENT) return FALSE;
  int expected = -1;
  received_event.compare_exchange_strong(expected, static_cast<int>(event));
  return handler(static_cast<unsigned>(event)) ? TRUE : FALSE;
}

// --------------------------------------------------------------- faults

std::atomic<exception_handler> installed_exception_handler{nullptr};

// Room kept on every stack overflow for the diagnostic path, which formats
// the message and walks the stack on the overflowed stack itself.
constexpr ULONG overflow_stack_guarantee = 64 * 1024;

LONG WINAPI unhandled_exception_filter(EXCEPTION_POINTERS* info) {
  exception_handler handler = installed_exception_handler.load();
  if (handler == nullptr || info == nullptr || info->ExceptionRecord == nullptr)
    return EXCEPTION_CONTINUE_SEARCH;
  if (info->ContextRecord != nullptr) keep_exception_context(*info->ContextRecord);
  const std::uint32_t code = static_cast<std::uint32_t>(info->ExceptionRecord->ExceptionCode);
  // An accepting handler has ended the run; a fault cannot be resumed.
  if (handler(code)) exit_now(0);
  // Declined: the system's default course for an unhandled exception.
  forget_exception_context();
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

// ------------------------------------------------------------------ ending

// Only the first thread that ends the process runs the standard library's
// exit; another thread that tries to end it meanwhile waits for the end,
// and a second exit on the same thread (from exit-time work) ends at once.
// The C library's exit passes the status to ExitProcess whole, all 32 bits.
void exit_process(std::uint32_t status) {
  if (process_ending.exchange(true)) {
    if (this_thread_ends_process) exit_now(status);
    for (;;) Sleep(INFINITE);
  }
  this_thread_ends_process = true;
  std::exit(static_cast<int>(status));
}

// TerminateProcess runs nothing: no exit-time work of the C library and no
// detach notifications of the loaded libraries.
void exit_now(std::uint32_t status) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  ExitProcess(static_cast<UINT>(status));
}

// The standard library's abort writes its text, raises the abort signal,
// whose default action ends the process with status 3 at once.
void abort_process() {
  static constexpr char text[] = "\r\nabnormal program termination\r\n";
  process_ending.store(true);
  write_all(standard_handle(std_stream::error), text, sizeof text - 1);
  exit_now(abort_status);
}

void debug_break() {
  if (IsDebuggerPresent()) DebugBreak();
}

// No critical-error boxes, no fault boxes, no open-file error boxes.
void suppress_error_dialogs() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

// Round to nearest and every exception masked, in the unit that computes the
// program's doubles. Where the x87 unit does that work (32-bit x86) it also
// gets 53-bit precision; on x86-64 the doubles are computed with SSE, which
// has no precision control, and the x87 unit, which nothing of the program
// uses, is given the same settings directly. Subnormal operands and results
// are kept in the SSE unit (denormals-are-zero and flush-to-zero clear),
// whatever a host or an injected library set before the start.
void setup_floating_point() {
  _clearfp();
  _controlfp(_DN_SAVE, _MCW_DN);
#if defined(_M_IX86) || defined(__i386__)
  _controlfp(_PC_53 | _RC_NEAR | _MCW_EM, _MCW_PC | _MCW_RC | _MCW_EM);
#else
  _controlfp(_RC_NEAR | _MCW_EM, _MCW_RC | _MCW_EM);
#if defined(__GNUC__) && defined(__x86_64__)
  // x87 control word: precision control 10 (53 bits), rounding 00 (nearest),
  // the six exception mask bits set.
  unsigned short cw = 0;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  cw = static_cast<unsigned short>((cw & ~0x0F3Fu) | 0x0200u | 0x003Fu);
  __asm__ volatile("fldcw %0" : : "m"(cw));
#endif
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__SSE__))
  // Every exception masked, flags clear, round to nearest, DAZ and FTZ clear.
  _mm_setcsr(0x1F80u);
#endif
}

// The end of the run bounds its own waits here (the gate, the writer's
// turn): nothing of the event is written by the system.
bool install_console_handler(console_handler handler, long /*bound_ms*/) {
  installed_console_handler.store(handler);
  return SetConsoleCtrlHandler(console_routine, TRUE) != FALSE;
}

// The event thread acts on the event too; whichever of the two claims the
// end first ends the run, and the other waits for it.
void act_on_console_event() {
  const int event = received_event.load();
  console_handler handler = installed_console_handler.load();
  if (event >= 0 && handler != nullptr) handler(static_cast<unsigned>(event));
}

void install_exception_handler(exception_handler handler) {
  installed_exception_handler.store(handler);
  ULONG guarantee = overflow_stack_guarantee;
  SetThreadStackGuarantee(&guarantee);
  // The library for the stack walk is loaded now, not in the middle of a
  // fault: a stack overflow leaves little room for loading a library.
  prepare_stack_walk();
  SetUnhandledExceptionFilter(unhandled_exception_filter);
}

// The exception passes through the system's dispatch like any other and
// reaches the filter above; a handler that tries to continue it gets the
// system's noncontinuable-exception error instead.
void raise_noncontinuable(std::uint32_t code) {
  RaiseException(static_cast<DWORD>(code), EXCEPTION_NONCONTINUABLE, 0, nullptr);
  exit_now(code);
}

// The error stream becomes the file, appended to, for every later write
// through the standard error handle.
sys_error redirect_standard_error(const char* name) {
  handle h = invalid_handle;
  if (sys_error e = open_append(name, &h)) return e;
  if (!SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(h))) {
    sys_error e = last_error();
    close(h);
    return e;
  }
  return 0;
}

}  // namespace platform
