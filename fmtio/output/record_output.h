// The output half of a unit's record state, as the output statements use
// it: beginning a record, making room for a field (growing the buffer,
// blanking the columns a skip passed over), and writing the finished record
// to a sink of bytes (put_record), which write_record makes of the unit's
// handle. The output statements themselves (begin, transfer, end) sit on
// top of these.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fmtio/units/unit.h"
#include "platform/platform.h"

namespace fmtio {

// A new record: at column 0, nothing written yet.
void begin_record(connection* c);

// The room the buffer keeps after a record's last column for its CR LF.
inline constexpr std::size_t terminator_room = 2;

// Grows the buffer to hold `end` columns and the terminator; false when it
// cannot.
bool grow_record(connection* c, std::size_t end);

// Blanks the columns from the record's end to the record position, which a
// skip moved beyond it.
void blank_skipped_columns(connection* c);

// Makes room for w columns at the record position; the columns between the
// record's end and the position, which a skip passed over, become blanks,
// so that the record holds nothing of what the buffer held before (an
// earlier record, input read into it). False when the buffer cannot grow.
// Inline: every field asks, and nearly every field fits right after the
// one before it.
inline bool room_for(connection* c, std::size_t w) {
  const std::size_t end = c->out.position + w;
  if (end + terminator_room > c->capacity && !grow_record(c, end)) return false;
  if (c->out.position > c->out.length) blank_skipped_columns(c);
  return true;
}

// Where a unit's records go, a sink of bytes with four operations:
//   bool write(const char* bytes, std::size_t n, std::size_t* written,
//              platform::sys_error* code) const
//     one system write of n bytes, reporting what the system took;
//   bool end_file(platform::sys_error* code) const
//     ends the file at the current position;
//   bool move_back(std::size_t n) const
//     moves the position n bytes back;
//   bool end_after() const
//     a file still to be cut is ended after its first record instead of
//     before it (a standard handle, whose writes go where its opener
//     decided).
// All but the last return false on failure, the first two with *code set.
// The sink is a template parameter, so that the record of a WRITE reaches
// the system without an indirect call.
namespace record_sink {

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

}  // namespace record_sink

// The record's columns followed by CR LF, handed to the sink whole; a file
// still to be cut is ended where the record goes first, and nothing is
// written when that fails (with end_after: ended after the record written).
// Returns 0 or an error id (66 no room for the terminator, 38 the
// truncation or the write failed, the system code kept in the unit).
//
// A file the run-time opened loses its old contents before the first
// record comes: one whose cut fails keeps them whole, one left between the
// two calls is empty, never the new record over the old tail. Where a
// standard handle's writes go is its opener's affair (a shell's >> appends
// whatever the position says), so such a file is ended where the first
// record ended.
template <typename Sink>
message_id put_record(connection* c, const Sink& sink) {
  using namespace record_sink;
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

// put_record over the unit's handle. The caller holds the I/O gate, so that
// the run cannot end between the bytes of one record.
message_id write_record(connection* c);

}  // namespace fmtio
