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
bool add_blank_columns(connection* c, std::size_t columns) {
  const std::size_t limit = c->out.limit + columns;
  if (!ensure_capacity(c, limit + 4)) return false;
  std::memset(c->buffer + c->out.limit, ' ', columns);
  c->out.limit = limit;
  return true;
}

// The record's bytes to the sink until all are taken; *taken counts those
// the sink took.
bool write_until_taken(connection* c, const byte_sink& sink, const char* bytes, std::size_t count,
                       std::size_t* taken) {
  while (count > 0) {
    std::size_t written = 0;
    platform::sys_error code = 0;
    if (!sink.write(sink.context, bytes, count, &written, &code)) {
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
    *taken += written;
  }
  return true;
}

// Ends the file still to be cut at the sink's position. Cleared whether or
// not the file could be ended: it is tried once.
bool end_pending_file(connection* c, const byte_sink& sink) {
  c->truncate_pending = false;
  platform::sys_error code = 0;
  if (sink.end_file(sink.context, &code)) return true;
  c->system_error = code;
  return false;
}

// A failed record whose part a disk file took: that part is taken back
// out, so that the file ends after the last whole record (a disk that
// fills up in the middle of a record has taken part of it).
void take_back(connection* c, const byte_sink& sink, std::size_t taken, std::size_t whole) {
  if (!c->disk_file || taken == 0 || taken >= whole) return;
  platform::sys_error ignored = 0;
  if (sink.move_back(sink.context, taken)) sink.end_file(sink.context, &ignored);
}

bool write_handle(void* context, const char* bytes, std::size_t n, std::size_t* written,
                  platform::sys_error* code) {
  // The system's code belongs to a write that failed; a write that went
  // through has none, even if it took nothing (no stale code is reported).
  const bool ok = platform::write(static_cast<connection*>(context)->handle, bytes, n, written);
  *code = ok ? 0 : platform::last_error();
  return ok;
}

bool end_handle_file(void* context, platform::sys_error* code) {
  auto* c = static_cast<connection*>(context);
  platform::set_last_error(0);
  const bool ok = platform::set_end_of_file(c->handle);
  *code = platform::last_error();
  return ok;
}

bool move_handle_back(void* context, std::size_t n) {
  return platform::seek_relative(static_cast<connection*>(context)->handle,
                                 -static_cast<std::int64_t>(n));
}

}  // namespace

void begin_record(connection* c) {
  c->out.position = 0;
  c->out.limit = c->record_area;
  // Only what the last record written dirtied needs blanks again: its
  // columns and its terminator. What a connection holds before its first
  // record, and what a failed statement or an input statement left, is
  // blanked whole.
  std::size_t dirty = c->out.limit;
  if (c->out.count > 0 && c->out.clean_from > 0 && c->out.clean_from < dirty)
    dirty = c->out.clean_from;
  std::memset(c->buffer, ' ', dirty);
  c->out.clean_from = 0;
  c->out.length = 0;
}

bool extend_record_area(connection* c, std::size_t w) {
  const std::size_t end = c->out.position + w;
  std::size_t grow = 512;
  if (w > grow) grow = w;
  if (c->record_area / 8 > grow) grow = c->record_area / 8;
  // A field placed far beyond the area (after a long skip) gets all the
  // columns up to its end, not just one step.
  if (end - c->out.limit > grow) grow = end - c->out.limit;
  return add_blank_columns(c, grow);
}

// A file the run-time opened loses its old contents before the first
// record comes: one whose cut fails keeps them whole, one left between the
// two calls is empty, never the new record over the old tail. Where a
// standard handle's writes go is its opener's affair (a shell's >> appends
// whatever the position says), so such a file is ended where the first
// record ended.
message_id put_record(connection* c, const byte_sink& sink) {
  const std::size_t length = c->out.length;
  if (length + 4 > c->capacity && !add_blank_columns(c, 512) && !add_blank_columns(c, 4))
    return runtime::msg::record_overflow;
  c->buffer[length] = '\r';
  c->buffer[length + 1] = '\n';
  const bool cut = c->truncate_pending;
  if (cut && !sink.end_after && !end_pending_file(c, sink)) return runtime::msg::write_error;
  std::size_t taken = 0;
  if (!write_until_taken(c, sink, c->buffer, length + 2, &taken)) {
    take_back(c, sink, taken, length + 2);
    return runtime::msg::write_error;
  }
  if (cut && sink.end_after && !end_pending_file(c, sink)) return runtime::msg::write_error;
  ++c->out.count;
  // Beyond the record and its CR LF the area is as blank as it was begun.
  c->out.clean_from = length + 2;
  return message_id::none;
}

message_id write_record(connection* c) {
  const byte_sink handle{write_handle, end_handle_file, move_handle_back, c,
                         platform::is_standard_handle(c->handle)};
  return put_record(c, handle);
}

}  // namespace fmtio
