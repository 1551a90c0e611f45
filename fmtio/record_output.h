// The output half of a unit's record state, as the output statements use
// it: beginning a blank record, making room for a field (extending the
// record area), and writing the finished record to a sink of bytes
// (put_record), which write_record makes of the unit's handle. The output
// statements themselves (begin, transfer, end) sit on top of these.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fmtio/unit.h"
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

// A new record: at column 0, the area of record_area columns all blank,
// nothing written yet.
void begin_record(connection* c);

// Extends the record area with blank columns for w columns at the record
// position; false when the buffer cannot grow.
bool extend_record_area(connection* c, std::size_t w);

// Makes room for w columns at the record position, extending the record
// area with blank columns; false when the buffer cannot grow. Inline: every
// field asks, and nearly every field fits.
inline bool room_for(connection* c, std::size_t w) {
  return c->out.position + w <= c->out.limit || extend_record_area(c, w);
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
