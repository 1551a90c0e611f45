// The error stream of the run-time. FORT0 names a file that takes the place
// of the error stream for the rest of the run, appended to; when that file
// cannot be opened the original stream is kept, so that later diagnostics
// are not lost. The log file of FOR_DIAGNOSTIC_LOG_FILE is opened, appended
// to and closed for each diagnostic, and skipped silently when it cannot be
// opened. Writes go straight to the platform's handles (no C stdio), one
// system write per piece where the system takes it whole.
#include "runtime/error_stream.h"

#include <cstdlib>
#include <mutex>

#include "platform/platform.h"
#include "runtime/diagnostic_format.h"
#include "runtime/env_switch.h"

namespace runtime {
namespace {

void write_all(platform::handle h, const char* data, std::size_t n) {
  while (n > 0) {
    std::size_t written = 0;
    if (!platform::write(h, data, n, &written) || written == 0) return;
    data += written;
    n -= written;
  }
}

// Writes text through the line-feed translation, in one write when the
// translated copy can be had, else in pieces through a small local area
// (the path taken when memory has run out).
void write_text(platform::handle h, const char* text, std::size_t n) {
  if (h == platform::invalid_handle || n == 0) return;
  if (char* copy = static_cast<char*>(std::malloc(2 * n))) {
    write_all(h, copy, to_text_stream(text, n, copy));
    std::free(copy);
    return;
  }
  char piece[512];
  constexpr std::size_t step = sizeof piece / 2;
  for (std::size_t at = 0; at < n; at += step) {
    std::size_t len = n - at < step ? n - at : step;
    write_all(h, piece, to_text_stream(text + at, len, piece));
  }
}

}  // namespace

void prepare_error_stream() {
  static std::once_flag decided;
  std::call_once(decided, [] {
    if (const char* name = std::getenv("FORT0")) platform::redirect_standard_error(name);
  });
}

void write_error_stream(const char* text, std::size_t n) {
  write_text(platform::standard_handle(platform::std_stream::error), text, n);
}

void write_diagnostic_buffer(const char* text, std::size_t n) {
  if (const char* log = std::getenv("FOR_DIAGNOSTIC_LOG_FILE")) {
    platform::handle h = platform::invalid_handle;
    if (platform::open_append(log, &h) == 0) {
      write_text(h, text, n);
      platform::close(h);
    }
  }
  if (for_check_env_name("FOR_DISABLE_DIAGNOSTIC_DISPLAY")) return;
  write_error_stream(text, n);
}

}  // namespace runtime
