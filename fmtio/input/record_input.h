// Record input, the input half of a unit's record state: making the next
// record current out of the read-ahead (cut_record over any source of bytes,
// next_input_record over the unit's handle), with the longest record it
// takes. Field input (fmtio/input/field_input.h) takes the fields of the record
// made current here; the input statements sit on top of both.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fmtio/units/unit.h"
#include "platform/platform.h"

namespace fmtio {

// What one read call delivered, with the calling thread's error code after
// it and that code's class.
struct read_outcome {
  bool ok;
  std::size_t got;
  platform::sys_error code;
  platform::error_class failure_kind;
};

// Where a unit's bytes come from. `read` asks for at most n bytes into
// `into`. single_byte: every read asks for exactly one byte, so that nothing
// after the line feed of the current record is taken from the source.
// standard_input: a broken pipe on it is the end of the file.
// line_console, asked only after a short read that ends in no line feed:
// whether the source is a console that delivers a line per read, where such
// a read is a line ended by the user (end of input typed after it). Null
// for a source that is never one.
struct byte_source {
  read_outcome (*read)(void* context, char* into, std::size_t n);
  void* context;
  bool single_byte;
  bool standard_input;
  bool (*line_console)(void* context) = nullptr;
};

enum class record_status { record, end_of_file, failed };

// The longest input record, in bytes before its line end (128 MiB). A line
// that goes on beyond it (a binary file, a device that never ends a line)
// is no record of any table: it is error 22 as soon as the bytes held pass
// the limit, skipped record or not, so that the record buffer never grows
// beyond the limit and a line end.
inline constexpr std::size_t max_record_length = std::size_t{128} << 20;

// Makes the next record of the unit current, reading from `source` only when
// the read-ahead holds no complete line. On failure *error is the error id
// (22 the record is longer than max_record_length or the buffer cannot
// grow, 39 a read failure, the system code kept in the unit); end of file is
// reported as such and the caller turns it into 24.
record_status cut_record(connection* c, const byte_source& source, message_id* error);

// cut_record over the unit's handle: one byte per read for standard input
// redirected from a file or a pipe, all the free buffer space otherwise.
record_status next_input_record(connection* c, message_id* error);

}  // namespace fmtio
