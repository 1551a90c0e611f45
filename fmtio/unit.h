// Units and their connection records: the unit table, which maps a unit
// number to its record and keeps the records in unit-number order (the order
// in which they are closed at the end), claiming and releasing a unit around
// each statement, and the per-unit state that the record input and output
// halves move. Also the entry points of connection and closing that the
// statement drivers use.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fmtio/device_table.h"
#include "fmtio/format.h"
#include "fmtio/format_plan.h"
#include "fmtio/statement.h"
#include "platform/platform.h"
#include "runtime/catalogue.h"

namespace fmtio {

// Every connection is sequential and formatted, with stream records ended by
// a line feed, LIST carriage control (a record's first character is data),
// short input records read as if padded with blanks and no delimiters
// around list-directed text: none of it has another value to choose, so no
// field holds it.
// ignored: blanks among the digits of a numeric field are passed over;
// invalid: they are not, and the scanners take such a blank as an invalid
// character.
enum class blank_mode : std::uint8_t { ignored, invalid };

inline constexpr std::size_t max_name_length = 256;

// The name a diagnostic shows for a unit that has none, and the name a
// closed unit keeps; the quotes are part of it.
inline constexpr std::string_view unknown_file_name = "\"Unknown\"";

struct connection {
  std::int32_t unit;
  bool connected;
  std::atomic<bool> busy;  // a statement holds the unit (shared with the thread that ends the run)
  char name[max_name_length + 1];
  std::size_t name_length;
  bool has_name;
  platform::handle handle;
  bool read_only;
  bool disk_file;
  bool truncate_pending;
  bool console_by_statement;
  device device_kind;
  blank_mode blanks;
  std::int32_t record_size;  // the blank record area of a new output record, plus one
  std::uint16_t list_width;  // the line width of list-directed output
  std::int32_t buffer_size;  // the record buffer's size at connection
  std::uint32_t system_error;
  statement_options options;  // those of the statement in progress or the last one

  // The record buffer, shared by the input and output halves.
  char* buffer;
  std::size_t capacity;

  // Input: the read-ahead, the current record and the position in it.
  std::size_t ahead_start;
  std::size_t ahead_count;
  std::size_t record_start;
  std::size_t record_end;
  std::size_t position;
  std::uint64_t skipped_past_end;  // columns skipped or read beyond the record end

  // Output: columns are counted from 1.
  std::int64_t record_position;
  std::int64_t record_limit;
  std::int64_t written_length;  // the record's length: the last column written
  std::int64_t record_count;
  bool leading_blank_pending;
  // After a record written, columns from here to record_size - 1 are known
  // blank (0: nothing known), so that the next record re-blanks only the
  // columns the last one dirtied.
  std::int64_t clean_from;

  format_control format;

  // For the location line of a failure only: the lines made current since
  // the connection (the current record's line number in the file), and
  // their count when the input statement in progress began.
  std::uint64_t lines_read;
  std::uint64_t lines_before_statement;
};

enum class statement_kind { read, write, open };

// Claims the unit for a statement, creating its record on first reference.
// Returns message_id::none or the failure (32 invalid unit, 40 busy, 41 no
// memory); *out is the record even when it is busy.
message_id acquire_unit(std::int32_t unit, statement_kind kind, connection** out);
void release_unit(connection* c);

// A unit opened on the console name (CON, USER) takes standard input for a
// READ and standard output for a WRITE, statement by statement; any other
// unit keeps its handle.
void pick_console_handle(connection* c, statement_kind kind);

// The implicit connection of a unit at its first statement.
error_number connect_by_default(connection* c, statement_kind kind);

// The opening of every READ and WRITE: claims the unit, takes the
// statement's options and connects the unit by default on its first
// use. A failure has been reported; returns no_error or its error number.
error_number claim_and_connect(std::int32_t unit, statement_kind kind, statement_options options,
                               connection** out);

// Gives input read ahead beyond the last record back to the file by moving
// its position back, so that the next reader starts where the records
// stopped; a handle that cannot seek drops it. False when the move failed
// (the system code kept in the unit).
bool give_back_read_ahead(connection* c);

// Whether another connected unit holds the file that h is open on against
// c, through a handle of its own (standard handles are not the units' own),
// as the share mode "others may read" holds it: one of the two may write.
// Two connections that both only read share the file.
bool file_held_by_another_unit(const connection* c, platform::handle h);

// Closes one unit with the default disposition; message_id::none or the
// close error (28).
message_id close_unit(connection* c);

// Frees the unit's name and buffer, closes its handle unless it is a
// standard or no handle, and marks it unconnected.
void reset_unconnected(connection* c);

// Closes every connected unit in unit-table order, skipping busy ones; the
// step that the first connection registers with the end-of-run work.
void close_all_units();

// Stores the first n bytes at text as the unit's name (n at most
// max_name_length).
void store_unit_name(connection* c, const char* text, std::size_t n);

// Fills the defaults of a new connection.
void set_connection_defaults(connection* c);

// Ensures the record buffer holds at least n bytes; false when it cannot.
bool ensure_capacity(connection* c, std::size_t n);

// What a failed statement does with its unit before the diagnostic. (No
// failure here closes its unit: a failed OPEN resets it instead.)
enum class after_failure : std::uint8_t {
  leave,              // the unit was never claimed, or is left as it is
  release,            // the statement's claim ends
  reset_and_release,  // the unit becomes unconnected, then released
};

// The statement failed with message id `id`: the unit is treated as `then`
// says and the diagnostic is issued, which ends the run for a severe one.
// When the run goes on (the output conversion error passed over silently,
// or a diagnostic that is not severe) it returns the error number.
error_number fail_statement(after_failure then, message_id id, connection* c);

}  // namespace fmtio
