// The location line of a failed input statement. Its forms, each behind
// "relerr: where: " so that a search finds them all:
//   line 7, columns 12-22: " 1.0000X+06"
//   line 2, columns 56-66 (the line ends after column 60): "  1x       "
//   line 4, column 14: a comma, which ends its field early (a decimal
//     point?); then columns 15-25 failed: "5000E+00 2."
//   end of file after 9 lines; the read needed 2 more lines
//   end of file after 9 lines; the read needed at least 1 more line
//   line 10, while reading it
// A read of standard input says so in place of the file's words
// ("standard input ended after 1 line; ...", "standard input, line 2, ...").
// A table read that met the end of the file, or a line of text where a
// table line should be, names the count and the lines it gives the table
// in place of the lines missing: "...; the count on line 2 is 10: the first
// table needs lines 4-7". Lines are counted from 1 among the records this
// connection has read; a line holding only Ctrl-Z ends the file and is not
// counted. The field's text is shown between double quotes with every byte
// outside printable ASCII, the quote and the backslash written as \xNN, so
// that the line is one line of plain text whatever the file holds.
#include "fmtio/input/input_location.h"

#include "fmtio/input/line_text.h"
#include "fmtio/units/unit.h"
#include "platform/platform.h"
#include "runtime/diagnostics/diagnostics.h"
#include "runtime/env_switch.h"
#include "runtime/diagnostics/error_stream.h"

namespace fmtio {
namespace {

// What the caller said of the next input statement.
read_purpose announced;

// Where a person reads the error stream, unless the variable says: not
// when a log file keeps a copy or nothing is displayed, else when the
// stream (after its FORT0 redirection, decided now) is a terminal.
bool wanted() {
  using runtime::env_var;
  if (const char* value = runtime::env_value(env_var::show_where))
    return runtime::switch_value_is_true(value);
  if (runtime::env_value(env_var::diagnostic_log_file) ||
      runtime::switch_is_true(env_var::disable_diagnostic_display))
    return false;
  runtime::prepare_error_stream();
  return platform::is_terminal(platform::standard_handle(platform::std_stream::error));
}

bool reads_standard_input(const connection* c) {
  return c->handle != platform::invalid_handle &&
         c->handle == platform::standard_handle(platform::std_stream::input);
}

const char* lines_word(std::uint64_t n) { return n == 1 ? "line" : "lines"; }

// The start of a line about line `line` of the connection's input.
void line_start(line_text& t, const connection* c, std::uint64_t line) {
  t << "relerr: where: " << (reads_standard_input(c) ? "standard input, line " : "line ") << line;
}

// The lines the count gave the table in progress, when it is a table read
// and they can be known: its first and last line.
bool table_lines(const connection* c, std::uint64_t* first, std::uint64_t* last) {
  const input_whereabouts& w = c->where;
  if (w.purpose.what != read_purpose::role::table || w.count_line == 0) return false;
  const std::int64_t lines = lines_for_items(c->format, w.purpose.items);
  if (lines < 1) return false;
  *first = w.lines_before_statement + 1;
  *last = w.lines_before_statement + static_cast<std::uint64_t>(lines);
  return true;
}

// "the count on line 2 is 10: the first table needs lines 4-7"
bool add_count_note(line_text& t, const connection* c) {
  std::uint64_t first = 0, last = 0;
  if (!table_lines(c, &first, &last)) return false;
  const read_purpose& p = c->where.purpose;
  t << "the count on line " << c->where.count_line << " is ";
  if (p.count < 0) t << "-";
  t << static_cast<std::uint64_t>(p.count < 0 ? -p.count : p.count) << ": the "
    << (p.table == 1 ? "first" : "second") << " table needs " << lines_word(last - first + 1)
    << " " << first;
  if (last > first) t << "-" << last;
  return true;
}

// A comma in the current record before buffer index `end`: its index, or
// `end` when there is none.
std::size_t first_comma(const connection* c, std::size_t end) {
  for (std::size_t i = c->in.record_start; i < end; ++i)
    if (c->buffer[i] == ',') return i;
  return end;
}

}  // namespace

void announce_read(const read_purpose& p) { announced = p; }

read_purpose table_read(int table, std::int64_t count) {
  read_purpose p;
  p.what = read_purpose::role::table;
  p.table = static_cast<std::uint8_t>(table);
  p.count = count;
  // 2 * (2^31 - 1) items at the most: 32 bits hold them.
  p.items = count > 0 ? static_cast<std::uint32_t>(2 * count) : 0;
  return p;
}

void input_statement_begins(connection* c, bool one_record) {
  input_whereabouts& w = c->where;
  w.lines_before_statement = w.lines_read;
  w.one_record = one_record;
  w.purpose = announced;
  announced = read_purpose{};
  if (w.purpose.what == read_purpose::role::count) w.count_line = w.lines_read + 1;
}

std::int64_t lines_for_items(const format_control& fc, std::int64_t items) {
  if (items < 0) return -1;
  format_control from_start{};
  format_control_reset(from_start, *fc.plan);
  const std::int64_t after_first =
      format_records_ahead(from_start, static_cast<std::uint64_t>(items));
  return after_first < 0 ? -1 : 1 + after_first;
}

void tell_field_location(const connection* c, std::size_t start, const char* text,
                         std::size_t length) {
  if (!wanted()) return;
  line_text t;
  const std::size_t first = start - c->in.record_start + 1;
  line_start(t, c, c->where.lines_read);
  t << ", ";
  // A comma before the field ended a field early, and every field after it
  // starts where the columns no longer say: the comma is where to look.
  const std::size_t comma = first_comma(c, start);
  if (comma < start)
    t << "column " << std::uint64_t{comma - c->in.record_start + 1}
      << ": a comma, which ends its field early (a decimal point?); then ";
  if (length <= 1)
    t << "column " << std::uint64_t{first};
  else
    t << "columns " << std::uint64_t{first} << "-" << std::uint64_t{first + length - 1};
  if (start + length > c->in.record_end)
    t << " (the line ends after column " << std::uint64_t{c->in.record_end - c->in.record_start} << ")";
  t << (comma < start ? " failed: " : ": ");
  t.add_quoted(text, length);
  // A line whose first field is no number, where a table line should be
  // (past the first line of the first table, which no count decides): the
  // count may have sent the read there.
  const input_whereabouts& w = c->where;
  if (first == 1 && !(w.purpose.table == 1 && w.lines_read == w.lines_before_statement + 1)) {
    line_text note = t;
    note << "; ";
    if (add_count_note(note, c)) t = note;
  }
  runtime::attach_line_to_next_diagnostic(t.text(), t.size());
}

namespace {

// The lines the statement still needed: those its items take from its
// first record on, less those it has read (every one of them up to the
// missing one was a record that format control filled or ended). -1 when
// not known.
std::int64_t statement_lines_missing(const connection* c) {
  const input_whereabouts& w = c->where;
  if (w.one_record) return 1;
  std::int64_t items = -1;
  if (w.purpose.what == read_purpose::role::count) items = 1;
  else if (w.purpose.what != read_purpose::role::not_said) items = w.purpose.items;
  if (items < 0) return -1;
  const std::int64_t all = lines_for_items(c->format, items);
  const auto read = static_cast<std::int64_t>(w.lines_read - w.lines_before_statement);
  return all < 0 || all <= read ? -1 : all - read;
}

}  // namespace

void tell_end_of_file(const connection* c) {
  if (!wanted()) return;
  line_text t;
  const std::uint64_t lines = c->where.lines_read;
  t << "relerr: where: " << (reads_standard_input(c) ? "standard input ended" : "end of file")
    << " after " << lines << " " << lines_word(lines) << "; ";
  if (add_count_note(t, c)) {
    runtime::attach_line_to_next_diagnostic(t.text(), t.size());
    return;
  }
  t << "the read needed ";
  const std::int64_t needed = statement_lines_missing(c);
  if (needed < 0)
    t << "at least 1 more line";
  else
    t << static_cast<std::uint64_t>(needed) << " more "
      << lines_word(static_cast<std::uint64_t>(needed));
  runtime::attach_line_to_next_diagnostic(t.text(), t.size());
}

void tell_line_being_read(const connection* c) {
  if (!wanted()) return;
  line_text t;
  line_start(t, c, c->where.lines_read + 1);
  t << ", while reading it";
  runtime::attach_line_to_next_diagnostic(t.text(), t.size());
}

}  // namespace fmtio
