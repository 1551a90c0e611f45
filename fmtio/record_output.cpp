// Record output: the record of a WRITE is built in place at the start of
// the unit's buffer, begun blank over record_size - 1 columns (only the
// columns the last record dirtied need blanking again), extended on
// demand, and written as columns 1 to the highest column written followed
// by CR LF. Each record is handed to the system in one write before the
// statement returns; nothing is held back. Should the system take fewer
// bytes than it was given, the rest follows until the whole record is out or
// the system reports an error, so no record is ever cut short silently. A
// disk file that the run-time opened is ended where its first record goes
// just before that record is written, so that it never holds new records
// over its old tail; standard output on a disk file is ended after it.
#include <cstring>

#include "fmtio/record_output.h"
#include "runtime/catalogue.h"
#include "runtime/run_end.h"

namespace fmtio {
namespace {

// Extends the record area by `columns` blank columns, keeping room for the
// record's terminator after it.
bool add_blank_columns(connection* c, std::int64_t columns) {
  const std::int64_t limit = c->record_limit + columns;
  if (!ensure_capacity(c, static_cast<std::size_t>(limit) + 4)) return false;
  std::memset(c->buffer + c->record_limit, ' ', static_cast<std::size_t>(columns));
  c->record_limit = limit;
  return true;
}

// The record's bytes to the sink until all are taken. A sink is anything
// with write(bytes, n, &written, &code) and end_file(&code) as byte_sink
// describes them; the unit's own handle is one, called directly.
template <typename Sink>
bool write_until_taken(connection* c, Sink& sink, const char* bytes, std::size_t count) {
  while (count > 0) {
    std::size_t written = 0;
    platform::sys_error code = 0;
    if (!sink.write(bytes, count, &written, &code)) {
      c->system_error = code;
      return false;
    }
    // A write that takes nothing and reports nothing would repeat forever.
    if (written == 0 || written > count) {
      c->system_error = code;
      return false;
    }
    bytes += written;
    count -= written;
  }
  return true;
}

// Ends the file still to be cut at the sink's position. Cleared whether or
// not the file could be ended: it is tried once.
template <typename Sink>
bool end_pending_file(connection* c, Sink& sink) {
  c->truncate_pending = false;
  platform::sys_error code = 0;
  if (sink.end_file(&code)) return true;
  c->system_error = code;
  return false;
}

// put_record over a sink of either kind. A file the run-time opened loses
// its old contents before the first record comes: one whose cut fails keeps
// them whole, one left between the two calls is empty, never the new record
// over the old tail. Where a standard handle's writes go is its opener's
// affair (a shell's >> appends whatever the position says), so such a file
// is ended where the first record ended.
template <typename Sink>
message_id put_record_to(connection* c, Sink& sink, bool end_after) {
  const std::size_t length = static_cast<std::size_t>(c->written_length);
  if (length + 4 > c->capacity && !add_blank_columns(c, 512) && !add_blank_columns(c, 4))
    return runtime::msg::record_overflow;
  c->buffer[length] = '\r';
  c->buffer[length + 1] = '\n';
  const bool cut = c->truncate_pending;
  if (cut && !end_after && !end_pending_file(c, sink)) return runtime::msg::write_error;
  if (!write_until_taken(c, sink, c->buffer, length + 2)) return runtime::msg::write_error;
  if (cut && end_after && !end_pending_file(c, sink)) return runtime::msg::write_error;
  ++c->record_count;
  // Beyond the record and its CR LF the area is as blank as it was begun.
  c->clean_from = static_cast<std::int64_t>(length) + 3;
  return message_id::none;
}

// A byte_sink in the shape put_record_to calls.
struct called_sink {
  const byte_sink& s;
  bool write(const char* bytes, std::size_t n, std::size_t* written, platform::sys_error* code) {
    return s.write(s.context, bytes, n, written, code);
  }
  bool end_file(platform::sys_error* code) { return s.end_file(s.context, code); }
};

// The unit's handle, counting the bytes of the record that reached it.
struct counted_handle {
  connection* c;
  std::size_t taken;

  bool write(const char* bytes, std::size_t n, std::size_t* written, platform::sys_error* code) {
    // Cleared first: a write that fails to progress without a code of its
    // own must not report a stale one.
    platform::set_last_error(0);
    const bool ok = platform::write(c->handle, bytes, n, written);
    *code = platform::last_error();
    if (ok) taken += *written;
    return ok;
  }
  bool end_file(platform::sys_error* code) {
    platform::set_last_error(0);
    const bool ok = platform::set_end_of_file(c->handle);
    *code = platform::last_error();
    return ok;
  }
};

}  // namespace

void begin_record(connection* c) {
  c->record_position = 1;
  c->record_limit = c->record_size - 1;
  // Only what the last record written dirtied needs blanks again: its
  // columns and its terminator. What a connection holds before its first
  // record, and what a failed statement or an input statement left, is
  // blanked whole.
  std::int64_t dirty = c->record_limit;
  if (c->record_count > 0 && c->clean_from > 0 && c->clean_from - 1 < dirty) dirty = c->clean_from - 1;
  std::memset(c->buffer, ' ', static_cast<std::size_t>(dirty));
  c->clean_from = 0;
  c->written_length = 0;
}

bool extend_record_area(connection* c, std::int64_t w) {
  const std::int64_t last = c->record_position + w - 1;
  std::int64_t grow = 512;
  if (w > grow) grow = w;
  if (c->record_size / 8 > grow) grow = c->record_size / 8;
  // A field placed far beyond the area (after a long skip) gets all the
  // columns up to its end, not just one step.
  if (last - c->record_limit > grow) grow = last - c->record_limit;
  return add_blank_columns(c, grow);
}

message_id put_record(connection* c, const byte_sink& sink) {
  called_sink k{sink};
  return put_record_to(c, k, sink.end_after);
}

message_id write_record(connection* c) {
  // The run cannot end between the bytes of one record.
  runtime::io_gate gate;
  counted_handle k{c, 0};
  const message_id err = put_record_to(c, k, platform::is_standard_handle(c->handle));
  // A disk that fills up in the middle of a record has taken part of it; the
  // record is lost whole, so that part is taken back out of the file, which
  // then ends after the last whole record.
  const std::size_t whole = static_cast<std::size_t>(c->written_length) + 2;
  if (err == runtime::msg::write_error && c->disk_file && k.taken > 0 && k.taken < whole &&
      platform::seek_relative(c->handle, -static_cast<std::int64_t>(k.taken)))
    platform::set_end_of_file(c->handle);
  return err;
}

}  // namespace fmtio
