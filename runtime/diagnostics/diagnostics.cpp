// Issuing a diagnostic and, for a severe one, ending the process. Each
// diagnostic composes its line (and the traceback of a severe one) in a
// zeroed message buffer of its own, writes it where the switches say, and
// for a severe id runs the end-of-run work and exits with the id as the
// status (the parent sees as many low bits as the platform passes on).
#include "runtime/diagnostics/diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/exception_codes.h"
#include "runtime/diagnostics/catalogue.h"
#include "runtime/lifecycle/console_events.h"
#include "runtime/diagnostics/diagnostic_format.h"
#include "runtime/env_switch.h"
#include "runtime/diagnostics/error_stream.h"
#include "runtime/lifecycle/exit_handler.h"
#include "runtime/lifecycle/harness_hook.h"
#include "runtime/lifecycle/startup.h"
#include "runtime/diagnostics/traceback.h"

namespace runtime {
namespace {

constexpr std::size_t message_buffer_size = 16384;
constexpr std::size_t system_text_size = 1024;

struct composed {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::size_t used = 0;
  bool full_size = false;  // the full message buffer, with room for a traceback
};

// The line in the full message buffer; without memory for it, in a buffer
// of exactly the needed size; without that either, no buffer at all.
composed compose(message_id id, const char* filled) {
  composed c;
  if ((c.buffer = static_cast<char*>(std::calloc(message_buffer_size, 1))) != nullptr) {
    c.size = message_buffer_size;
    c.full_size = true;
  } else {
    int need = compose_line(nullptr, 0, id, filled);
    if (need < 0) return c;
    c.size = static_cast<std::size_t>(need) + 1;
    if ((c.buffer = static_cast<char*>(std::calloc(c.size, 1))) == nullptr) return c;
  }
  int n = compose_line(c.buffer, c.size, id, filled);
  c.used = n < 0 ? 0 : static_cast<std::size_t>(n) < c.size ? static_cast<std::size_t>(n) : c.size - 1;
  return c;
}

void write_composed(const composed& c, message_id id) {
  if (c.buffer != nullptr) {
    write_diagnostic_buffer(c.buffer, c.used);
    return;
  }
  // Out of memory twice over: only the number is written.
  char number[16];
  int n = std::snprintf(number, sizeof number, "%d", shown_number(id));
  if (n > 0) write_diagnostic_buffer(number, static_cast<std::size_t>(n));
}

// The line attached for the next diagnostic of this thread, with its line
// end; per thread, so that a console event's diagnostic never takes the
// main thread's.
thread_local char attached_line[attached_line_size];
thread_local std::size_t attached_length = 0;

// Appends the attached line, if any, to the composed line and drops it.
void append_attached_line(composed& c) {
  const std::size_t n = attached_length;
  attached_length = 0;
  if (n == 0 || !c.full_size || c.size - c.used <= n) return;
  std::memcpy(c.buffer + c.used, attached_line, n);
  c.used += n;
}

// Set only by an in-process harness (runtime/lifecycle/harness_hook.h).
severe_hook harness_hook = nullptr;

}  // namespace

severe_hook set_severe_hook_for_harness(severe_hook hook) {
  severe_hook previous = harness_hook;
  harness_hook = hook;
  return previous;
}

void issue_diagnostic(message_id id, int count, ...) {
  const void* caller = RUNTIME_RETURN_ADDRESS();
  const bool traceback_disabled = switch_is_true(env_var::disable_stack_trace);

  char filled[filled_area_size];
  std::va_list ap;
  va_start(ap, count);
  fill_message_text(filled, id, count, ap);
  va_end(ap);

  // A console event received before the failure is the ending; a severe
  // failure met while another thread ends the run (a console event that has
  // closed the gate) is part of that ending, not a second one. Under an
  // in-process harness the failure ends nothing (its hook takes control
  // back), so it claims no end either.
  if (severity_of(id) == sev_severe) {
    act_on_received_event();
    if (harness_hook == nullptr) take_the_end(end_kind::failure);
  }

  prepare_error_stream();
  composed c = compose(id, filled);
  append_attached_line(c);

  if (severity_of(id) != sev_severe) {
    write_composed(c, id);
    std::free(c.buffer);
    return;
  }

  if (switch_is_true(env_var::generate_debug_exception) && id != msg::noncontinuable &&
      traceback_context_ready()) {
    std::free(c.buffer);
    platform::raise_noncontinuable(platform::exception_code::noncontinuable_exception);
  }
  if (!traceback_disabled && c.full_size && traceback_context_ready())
    c.used += append_traceback(c.buffer + c.used, c.size - c.used, caller);
  write_composed(c, id);
  std::free(c.buffer);

  if (harness_hook != nullptr) harness_hook(id);
  run_exit_handler();
  if (switch_is_true(env_var::debugger_present)) platform::debug_break();
  if (severe_end_aborts())
    platform::abort_process();
  platform::exit_process(static_cast<std::uint32_t>(id));
}

bool failure_is_reported(message_id id) {
  if (severity_of(id) != sev_severe) return true;
  act_on_received_event();
  if (run_is_ending() && !this_thread_ends_the_run()) wait_for_the_end();
  return !(this_thread_ends_the_run() && run_is_ending_by_failure());
}

void attach_line_to_next_diagnostic(const char* text, std::size_t n) {
  if (n > attached_line_size - 2) n = attached_line_size - 2;
  std::memcpy(attached_line, text, n);
  attached_line[n] = '\n';
  attached_length = n + 1;
}

void write_system_text_line(platform::sys_error code) {
  prepare_error_stream();
  char text[system_text_size];
  const bool known = platform::system_message(code, text, sizeof text);
  char line[system_text_size + 64];
  int n = compose_system_text_line(line, sizeof line, code, known ? text : nullptr);
  if (n <= 0) return;
  std::size_t len = static_cast<std::size_t>(n) < sizeof line ? static_cast<std::size_t>(n) : sizeof line - 1;
  write_error_stream(line, len);
}

}  // namespace runtime
