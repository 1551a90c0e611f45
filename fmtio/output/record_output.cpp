// Record output: the record of a WRITE is built in place at the start of
// the unit's buffer, a field at a time (the columns a skip passed over
// blanked when a field comes after them; nothing is blanked in advance),
// the buffer grown on demand, and written as columns 1 to the highest
// column written followed by CR LF. Each record is handed to the system in
// one write before the statement returns; nothing is held back. Should the
// system take fewer bytes than it was given, the rest follows until the
// whole record is out or the system reports an error, so no record is ever
// cut short silently. A disk file that the run-time opened is ended where its first record goes
// just before that record is written, so that it never holds new records
// over its old tail; standard output on a disk file is ended after it.
#include <cstring>

#include "fmtio/output/record_output.h"
#include "runtime/diagnostics/catalogue.h"
#include "runtime/lifecycle/run_end.h"

namespace fmtio {
namespace {

// The two kinds of sink put_to takes, with the same four operations: a
// byte_sink through its pointers, and the unit's handle called directly, so
// that a record of a WRITE reaches the system without an indirect call.
struct pointer_sink {
  const byte_sink& s;
  bool write(const char* bytes, std::size_t n, std::size_t* written,
             platform::sys_error* code) const {
    return s.write(s.context, bytes, n, written, code);
  }
  bool end_file(platform::sys_error* code) const { return s.end_file(s.context, code); }
  bool move_back(std::size_t n) const { return s.move_back(s.context, n); }
  bool end_after() const { return s.end_after; }
};

struct handle_sink {
  connection* c;
  bool write(const char* bytes, std::size_t n, std::size_t* written,
             platform::sys_error* code) const {
    // The system's code belongs to a write that failed; a write that went
    // through has none, even if it took nothing (no stale code is reported).
    const bool ok = platform::write(c->handle, bytes, n, written);
    *code = ok ? 0 : platform::last_error();
    return ok;
  }
  bool end_file(platform::sys_error* code) const {
    platform::set_last_error(0);
    const bool ok = platform::set_end_of_file(c->handle);
    *code = platform::last_error();
    return ok;
  }
  bool move_back(std::size_t n) const {
    return platform::seek_relative(c->handle, -static_cast<std::int64_t>(n));
  }
  // A standard handle's writes go where its opener decided.
  bool end_after() const { return platform::is_standard_handle(c->handle); }
};

// The record's bytes to the sink until all are taken; *taken counts those
// the sink took.
template <typename Sink>
bool write_until_taken(connection* c, const Sink& sink, const char* bytes, std::size_t count,
                       std::size_t* taken) {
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
    *taken += written;
  }
  return true;
}

// Ends the file still to be cut at the sink's position. Cleared whether or
// not the file could be ended: it is tried once.
template <typename Sink>
bool end_pending_file(connection* c, const Sink& sink) {
  c->truncate_pending = false;
  platform::sys_error code = 0;
  if (sink.end_file(&code)) return true;
  c->system_error = code;
  return false;
}

// A failed record whose part a disk file took: that part is taken back
// out, so that the file ends after the last whole record (a disk that
// fills up in the middle of a record has taken part of it).
template <typename Sink>
void take_back(connection* c, const Sink& sink, std::size_t taken, std::size_t whole) {
  if (!c->disk_file || taken == 0 || taken >= whole) return;
  platform::sys_error ignored = 0;
  if (sink.move_back(taken)) sink.end_file(&ignored);
}

// A file the run-time opened loses its old contents before the first
// record comes: one whose cut fails keeps them whole, one left between the
// two calls is empty, never the new record over the old tail. Where a
// standard handle's writes go is its opener's affair (a shell's >> appends
// whatever the position says), so such a file is ended where the first
// record ended.
template <typename Sink>
message_id put_to(connection* c, const Sink& sink) {
  const std::size_t length = c->out.length;
  if (length + terminator_room > c->capacity && !grow_record(c, length))
    return runtime::msg::record_overflow;
  c->buffer[length] = '\r';
  c->buffer[length + 1] = '\n';
  const bool cut = c->truncate_pending;
  const bool end_after = cut && sink.end_after();
  if (cut && !end_after && !end_pending_file(c, sink)) return runtime::msg::write_error;
  std::size_t taken = 0;
  if (!write_until_taken(c, sink, c->buffer, length + 2, &taken)) {
    take_back(c, sink, taken, length + 2);
    return runtime::msg::write_error;
  }
  if (end_after && !end_pending_file(c, sink)) return runtime::msg::write_error;
  ++c->out.count;
  return message_id::none;
}

}  // namespace

void begin_record(connection* c) {
  c->out.position = 0;
  c->out.length = 0;
}

bool grow_record(connection* c, std::size_t end) {
  // By a step of at least 512 columns and an eighth of the buffer, so that
  // a record that grows a field at a time grows the buffer seldom; a field
  // far beyond it (after a long skip) gets all the columns up to its end.
  const std::size_t step = c->capacity / 8 > 512 ? c->capacity / 8 : 512;
  const std::size_t needed = end + terminator_room;
  return ensure_capacity(c, needed > c->capacity + step ? needed : c->capacity + step);
}

void blank_skipped_columns(connection* c) {
  std::memset(c->buffer + c->out.length, ' ', c->out.position - c->out.length);
}

message_id put_record(connection* c, const byte_sink& sink) { return put_to(c, pointer_sink{sink}); }

message_id write_record(connection* c) { return put_to(c, handle_sink{c}); }

}  // namespace fmtio
