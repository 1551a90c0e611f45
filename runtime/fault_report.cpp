// The diagnostic of a processor exception without the heap, stdio or any
// lock: the catalogue text with its numeric inserts filled by hand, the line
// "prefix (number): text", and the short traceback laid out column by column
// as the ordinary path lays it out. The long form, a debugging aid asked for
// by a switch, is laid out by the traceback's own formatter (printf-style,
// into the same static storage; its conversions allocate nothing).
// The stack walk is the one warmed up at start-up; the platform declines it
// for a fault inside a library whose state cannot be trusted.
#include "runtime/fault_report.h"

#include <cstring>

#include "platform/platform.h"
#include "runtime/catalogue.h"
#include "runtime/diagnostic_format.h"
#include "runtime/env_switch.h"
#include "runtime/error_stream.h"
#include "runtime/startup.h"
#include "runtime/traceback.h"

namespace runtime {
namespace {

constexpr std::size_t report_size = 16384;
constexpr int verbose_frames = 256;
constexpr const char unknown[] = "Unknown";

// Appends to a fixed area, always NUL-terminated; what does not fit is cut.
class text {
 public:
  text(char* out, std::size_t size) : out_(out), size_(size) { out_[0] = '\0'; }

  void put(char ch) {
    if (used_ + 1 >= size_) return;
    out_[used_++] = ch;
    out_[used_] = '\0';
  }
  void put(const char* s) {
    while (*s != '\0') put(*s++);
  }
  // s left-aligned in exactly width columns, cut when longer.
  void left(const char* s, std::size_t width) {
    std::size_t n = 0;
    for (; n < width && s[n] != '\0'; ++n) put(s[n]);
    for (; n < width; ++n) put(' ');
  }
  // s right-aligned in exactly width columns, cut when longer.
  void right(const char* s, std::size_t width) {
    std::size_t n = std::strlen(s);
    if (n > width) n = width;
    for (std::size_t i = n; i < width; ++i) put(' ');
    for (std::size_t i = 0; i < n; ++i) put(s[i]);
  }
  // At least `digits` hexadecimal digits.
  void hex(unsigned long long v, int digits, bool upper) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char d[2 * sizeof v];
    int n = 0;
    do {
      d[n++] = set[v & 0xF];
      v >>= 4;
    } while (v != 0);
    for (int i = n; i < digits; ++i) put('0');
    while (n > 0) put(d[--n]);
  }
  void decimal(long long v) {
    char d[24];
    int n = 0;
    unsigned long long m = v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    do {
      d[n++] = static_cast<char>('0' + m % 10);
      m /= 10;
    } while (m != 0);
    if (v < 0) put('-');
    while (n > 0) put(d[--n]);
  }
  std::size_t used() const { return used_; }

 private:
  char* out_;
  std::size_t size_;
  std::size_t used_ = 0;
};

// The catalogue text with its numeric inserts ("%lx", "%ld", "%d", "%x")
// taken from `value`: the only inserts of the exception messages.
void put_message_text(text& t, std::uint32_t id, long value) {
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

// Routine, line and source read "Unknown": the program carries no table.
void put_short_traceback(text& t, const platform::frame* frames, int count) {
  t.left("Image", 19);
  t.left("PC", 10);
  t.left("Routine", 19);
  t.left("Line", 12);
  t.left("Source", 19);
  t.put('\n');
  for (int i = 0; i < count && i < short_traceback_frames; ++i) {
    t.left(file_part(frames[i].module), 17);
    t.put("  ");
    t.hex(frames[i].pc, 8, true);
    t.put("  ");
    t.left(unknown, 17);
    t.put("  ");
    t.right(unknown, 10);
    t.put("  ");
    t.put(unknown);
    t.put('\n');
  }
}

}  // namespace

std::size_t compose_exception_line(std::uint32_t id, long low, char* out, std::size_t size) {
  text t(out, size);
  t.put(prefix_word(id));
  t.put(" (");
  t.decimal(number_of(id));
  t.put("): ");
  put_message_text(t, id, low);
  return t.used();
}

std::size_t compose_short_traceback(const platform::frame* frames, int count, char* out,
                                    std::size_t size) {
  text t(out, size);
  put_short_traceback(t, frames, count);
  return t.used();
}

void write_exception_report(std::uint32_t id, long low) {
  static char report[report_size];
  static platform::frame frames[verbose_frames];
  prepare_error_stream();
  std::size_t n = compose_exception_line(id, low, report, sizeof report);
  if (severity_of(id) == sev_severe && !switch_is_true(env_var::disable_stack_trace) &&
      traceback_context_ready()) {
    traceback_options options;
    options.verbose = switch_is_true(env_var::enable_verbose_stack_trace);
    options.full_source = switch_is_true(env_var::full_source_file_spec);
    const int count =
        platform::walk_stack(frames, options.verbose ? verbose_frames : short_traceback_frames);
    // A walk that the platform declines (a fault inside a library) gives none.
    if (count >= 0 && options.verbose) {
      static platform::context_register registers[platform::max_context_registers];
      const int saved = platform::exception_registers(registers, platform::max_context_registers);
      n += format_traceback(report + n, sizeof report - n, frames, count, options,
                            std::span<const platform::context_register>(registers, static_cast<std::size_t>(saved)));
    } else if (count >= 0) {
      n += compose_short_traceback(frames, count, report + n, sizeof report - n);
    }
  }
  write_diagnostic_buffer_unallocated(report, n);
}

}  // namespace runtime
