// The diagnostic of a processor exception without the heap or any lock: the
// catalogue text with its numeric inserts filled by hand, the line
// "prefix (number): text", then the traceback's own layout. The short form
// is made without stdio; the long form, a debugging aid asked for by a
// switch, uses snprintf into the same static storage (its integer and
// string conversions allocate nothing, though the standard does not promise
// snprintf safe at a fault).
// The stack walk is the one warmed up at start-up; the platform declines it
// for a fault inside a library whose state cannot be trusted.
#include "runtime/diagnostics/fault_report.h"

#include <cstring>

#include "platform/platform.h"
#include "runtime/diagnostics/catalogue.h"
#include "runtime/diagnostics/diagnostic_format.h"
#include "runtime/env_switch.h"
#include "runtime/diagnostics/error_stream.h"
#include "runtime/diagnostics/fixed_text.h"
#include "runtime/lifecycle/startup.h"
#include "runtime/diagnostics/traceback.h"

namespace runtime {
namespace {

constexpr std::size_t report_size = 16384;

// The catalogue text with its numeric inserts ("%lx", "%ld", "%d", "%x")
// taken from `value`: the only inserts of the exception messages.
void put_message_text(fixed_text& t, message_id id, long value) {
  const char* s = find_message(id);
  if (s == nullptr) s = message_not_found;
  while (*s != '\0') {
    if (*s != '%') {
      t.put(*s++);
      continue;
    }
    const char* conversion = s + 1;
    while (*conversion == 'l') ++conversion;
    if (*conversion == 'x') {
      t.hex(static_cast<unsigned long>(value), 1, false);
    } else if (*conversion == 'd') {
      t.decimal(value);
    } else {
      t.put(*s++);  // not an insert of these messages: the text as it stands
      continue;
    }
    s = conversion + 1;
  }
}

}  // namespace

std::size_t compose_exception_line(message_id id, long low, char* out, std::size_t size) {
  fixed_text t(out, size);
  put_line_head(t, id);
  put_message_text(t, id, low);
  return t.used();
}

void write_exception_report(message_id id, long low) {
  static char report[report_size];
  static platform::frame frames[verbose_traceback_frames];
  prepare_error_stream();
  std::size_t n = compose_exception_line(id, low, report, sizeof report);
  if (severity_of(id) == sev_severe && !switch_is_true(env_var::disable_stack_trace) &&
      traceback_context_ready()) {
    traceback_options options;
    options.verbose = switch_is_true(env_var::enable_verbose_stack_trace);
    options.full_source = switch_is_true(env_var::full_source_file_spec);
    const int limit = options.verbose ? verbose_traceback_frames : short_traceback_frames;
    const int count = platform::walk_stack(frames, limit, options.verbose);
    // A walk that the platform declines (a fault inside a library) gives none.
    if (count >= 0) {
      static platform::context_register registers[platform::max_context_registers];
      const int saved =
          options.verbose ? platform::exception_registers(registers, platform::max_context_registers) : 0;
      n += format_traceback(report + n, sizeof report - n, frames, count, options,
                            std::span<const platform::context_register>(registers, static_cast<std::size_t>(saved)));
    }
  }
  write_diagnostic_buffer_unallocated(report, n);
}

}  // namespace runtime
