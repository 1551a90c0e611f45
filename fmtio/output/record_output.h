// The output half of a unit's record state, as the output statements use
// it: beginning a record, making room for a field (growing the buffer,
// blanking the columns a skip passed over), and writing the finished record to a sink of bytes
// (put_record), which write_record makes of the unit's handle. The output
// statements themselves (begin, transfer, end) sit on top of these.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fmtio/units/unit.h"
#include "platform/platform.h"

namespace fmtio {

// Where a unit's records go. `write` is one system write of n bytes and
// reports what the system took; `end_file` ends the file at the current
// position; `move_back` moves the position n bytes back. All return false
// on failure, the first two with *code set. end_after: a file still to be
// cut is ended after its first record instead of before it (a standard
// handle, whose writes go where its opener decided).
struct byte_sink {
  bool (*write)(void* context, const char* bytes, std::size_t n, std::size_t* written,
                platform::sys_error* code);
  bool (*end_file)(void* context, platform::sys_error* code);
  bool (*move_back)(void* context, std::size_t n);
  void* context;
  bool end_after = false;
};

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

// The record's columns followed by CR LF, handed to the sink whole; a file
// still to be cut is ended where the record goes first, and nothing is
// written when that fails (with end_after: ended after the record written).
// Returns 0 or an error id (66 no room for the terminator, 38 the
// truncation or the write failed, the system code kept in the unit).
message_id put_record(connection* c, const byte_sink& sink);

// put_record over the unit's handle. The caller holds the I/O gate, so that
// the run cannot end between the bytes of one record.
message_id write_record(connection* c);

}  // namespace fmtio
