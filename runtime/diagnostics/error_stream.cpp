// The error stream of the run-time. FORT0 names a file that takes the place
// of the error stream for the rest of the run, appended to; when that file
// cannot be opened the original stream is kept, so that later diagnostics
// are not lost. The log file of FOR_DIAGNOSTIC_LOG_FILE is opened, appended
// to and closed for each diagnostic, and skipped silently when it cannot be
// opened, as is one that cannot be opened at once (a FIFO that nobody
// reads). Writes go straight to the platform's handles (no C stdio), one
// system write per piece where the system takes it whole, each diagnostic
// or line in the writer's turn (run_end.h). Nothing here allocates on the
// fault path or takes a lock of the system.
#include "runtime/diagnostics/error_stream.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/platform.h"
#include "runtime/diagnostics/diagnostic_format.h"
#include "runtime/env_switch.h"
#include "runtime/lifecycle/run_end.h"

namespace runtime {
namespace {

// Writes text through the line-feed translation in pieces through a small
// local area: the path taken when memory has run out, and on the fault path.
void write_text_in_pieces(platform::handle h, const char* text, std::size_t n) {
  char piece[512];
  constexpr std::size_t step = sizeof piece / 2;
  for (std::size_t at = 0; at < n; at += step) {
    std::size_t len = n - at < step ? n - at : step;
    platform::write_all(h, piece, to_text_stream(text + at, len, piece));
  }
}

// Writes text through the line-feed translation, in one write when the
// translated copy can be had, else in pieces.
void write_text(platform::handle h, const char* text, std::size_t n) {
  if (h == platform::invalid_handle || n == 0) return;
  if (char* copy = static_cast<char*>(std::malloc(2 * n))) {
    platform::write_all(h, copy, to_text_stream(text, n, copy));
    std::free(copy);
    return;
  }
  write_text_in_pieces(h, text, n);
}

// The log file copy and the display of a diagnostic's buffer.
void write_buffer(const char* text, std::size_t n, void (*write)(platform::handle, const char*, std::size_t)) {
  writer_turn turn;
  if (const char* log = env_value(env_var::diagnostic_log_file)) {
    platform::handle h = platform::invalid_handle;
    if (platform::open_append(log, &h) == 0) {
      if (n > 0) write(h, text, n);
      platform::close(h);
    }
  }
  if (switch_is_true(env_var::disable_diagnostic_display)) return;
  platform::handle h = platform::standard_handle(platform::std_stream::error);
  if (h != platform::invalid_handle && n > 0) write(h, text, n);
}

// The FORT0 decision.
enum class redirect_decision { not_made, being_made, made };
std::atomic<redirect_decision> redirect_state{redirect_decision::not_made};
thread_local bool deciding_here = false;
constexpr auto decision_poll = std::chrono::milliseconds(1);

}  // namespace

// The thread that makes the decision does it whole; a thread that comes
// meanwhile waits for it, briefly, unless it is the fault path of the
// deciding thread itself, which goes on with the stream as it is.
void prepare_error_stream() {
  redirect_decision state = redirect_decision::not_made;
  if (redirect_state.compare_exchange_strong(state, redirect_decision::being_made)) {
    deciding_here = true;
    if (const char* name = env_value(env_var::error_stream_file)) platform::redirect_standard_error(name);
    redirect_state.store(redirect_decision::made);
    deciding_here = false;
    return;
  }
  // The decision takes a few system calls; the wait is bounded all the same.
  const auto give_up = std::chrono::steady_clock::now() + end_bound;
  while (!deciding_here && redirect_state.load() == redirect_decision::being_made && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(decision_poll);
}

void write_error_stream(const char* text, std::size_t n) {
  writer_turn turn;
  write_text(platform::standard_handle(platform::std_stream::error), text, n);
}

void write_diagnostic_buffer(const char* text, std::size_t n) { write_buffer(text, n, write_text); }

void write_diagnostic_buffer_unallocated(const char* text, std::size_t n) {
  write_buffer(text, n, write_text_in_pieces);
}

}  // namespace runtime
