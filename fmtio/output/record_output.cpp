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

// The unit's handle as the sink of its records.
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

message_id write_record(connection* c) { return put_record(c, handle_sink{c}); }

}  // namespace fmtio
