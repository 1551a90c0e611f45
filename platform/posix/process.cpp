// The process half of the POSIX backend: ending the process, the
// floating-point environment, the debugger break and the redirection of the
// error stream. The exit status of a severe diagnostic is its id; the parent
// sees its low 8 bits.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cfenv>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/posix/internal.h"
#include "platform/posix/per_system.h"

#if defined(__i386__)
#include <fpu_control.h>
#endif
#if defined(__x86_64__) || defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace platform {

namespace posix_detail {

std::atomic<bool> process_ending{false};
std::atomic<std::uintptr_t> exception_pc{0};
std::atomic<const void*> exception_context{nullptr};

}  // namespace posix_detail

using namespace posix_detail;

namespace {

thread_local bool this_thread_ends_process = false;

#if defined(__x86_64__) || defined(__SSE__)
constexpr unsigned sse_control_default = 0x1F80u;
#endif

}  // namespace

// Only the first thread that ends the process runs the standard library's
// exit; another thread that tries to end it meanwhile waits for the end,
// and a second exit on the same thread (from exit-time work) ends at once.
void exit_process(std::uint32_t status) {
  if (process_ending.exchange(true)) {
    if (this_thread_ends_process) ::_exit(static_cast<int>(status));
    for (;;) ::pause();
  }
  this_thread_ends_process = true;
  std::exit(static_cast<int>(status));
}

void exit_now(std::uint32_t status) { ::_exit(static_cast<int>(status)); }

// The abort signal would give the parent a signal status, not the status 3
// that the abort of the run-time stands for; so the text is written and the
// process ends with 3 at once, without exit-time work, as an abort does.
// The error stream is a text stream: its line feeds go out as CR LF.
void abort_process() {
  static constexpr char text[] = "\r\nabnormal program termination\r\n";
  process_ending.store(true);
  write_all(standard_handle(std_stream::error), text, sizeof text - 1);
  ::_exit(static_cast<int>(abort_status));
}

void debug_break() {
  if (tracer_attached()) ::raise(SIGTRAP);
}

// There are no error dialog boxes on POSIX.
void suppress_error_dialogs() {}

// The whole environment is set, not only what the C library starts with: a
// preloaded library or an embedding host may have changed any of it before
// the program starts, and a flush of subnormals to zero would change the
// program's numbers.
void setup_floating_point() {
#if defined(__x86_64__)
  // The x87 unit as the C library's default environment leaves it (every
  // exception masked, round to nearest, flags clear), set by the two
  // instructions that make it: the C library keeps its functions for this
  // in the mathematics library, which the loader would then map and bind
  // for this one call, a tenth of a short run.
  const unsigned short x87_control_default = 0x037F;
  __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(x87_control_default));
#else
  std::fesetenv(FE_DFL_ENV);
  std::feclearexcept(FE_ALL_EXCEPT);
  std::fesetround(FE_TONEAREST);
#if defined(__GLIBC__)
  fedisableexcept(FE_ALL_EXCEPT);
#endif
#endif
#if defined(__x86_64__) || defined(__SSE__)
  // SSE: every exception masked, flags clear, round to nearest, subnormal
  // operands and results kept (denormals-are-zero and flush-to-zero clear).
  _mm_setcsr(sse_control_default);
#endif
#if defined(__i386__)
  // The x87 unit computes in double precision, not extended.
  fpu_control_t cw;
  _FPU_GETCW(cw);
  cw = static_cast<fpu_control_t>((cw & ~_FPU_EXTENDED) | _FPU_DOUBLE);
  _FPU_SETCW(cw);
#endif
}

// The file is opened as every file appended to is (open_append), then takes
// the place of the error stream's descriptor.
sys_error redirect_standard_error(const char* name) {
  handle fd = invalid_handle;
  if (sys_error e = open_append(name, &fd)) return e;
  int r = ::dup2(fd, STDERR_FILENO);
  int saved = errno;
  ::close(fd);
  if (r < 0) return static_cast<sys_error>(saved);
  standard_descriptor_replaced(STDERR_FILENO);
  return 0;
}

}  // namespace platform
