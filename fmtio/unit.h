// Units and their connection records: the unit table, which maps a unit
// number to its record and keeps the records in unit-number order (the order
// in which they are closed at the end), claiming and releasing a unit around
// each statement, and the per-unit state that the record input and output
// halves move. Also the entry points of connection and closing that the
// statement drivers use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fmtio/format.h"
#include "fmtio/statement.h"
#include "platform/platform.h"

namespace fmtio {

enum class access_mode : std::uint8_t { sequential, direct };
enum class form_mode : std::uint8_t { formatted, unformatted };
enum class record_kind : std::uint8_t { stream_lf };
enum class carriage : std::uint8_t { list, fortran };
enum class blank_mode : std::uint8_t { null, zero };

inline constexpr std::size_t max_name_length = 256;

struct connection {
  std::int32_t unit;
  bool connected;
  bool busy;
  char name[max_name_length + 1];
  std::size_t name_length;
  bool has_name;
  platform::handle handle;
  bool read_only;
  bool disk_file;
  bool truncate_pending;
  bool console_by_statement;
  std::int8_t device_kind;
  access_mode access;
  form_mode form;
  record_kind record_type;
  carriage carriage_control;
  blank_mode blanks;
  bool pad;
  char delimiter;  // 0: none
  std::int32_t record_length;
  std::int32_t record_size;
  std::uint16_t list_width;
  std::int32_t block_size;
  std::int32_t block_count;
  std::int32_t buffer_size;
  std::uint32_t system_error;
  std::uint32_t options;  // the options word of the statement in progress or the last one

  // The record buffer, shared by the input and output halves.
  char* buffer;
  std::size_t capacity;

  // Input: the read-ahead, the current record and the position in it.
  std::size_t ahead_start;
  std::size_t ahead_count;
  std::size_t record_start;
  std::size_t record_end;
  std::size_t position;
  std::uint64_t skipped_beyond;

  // Output: columns are counted from 1.
  std::int64_t record_position;
  std::int64_t record_limit;
  std::int64_t high_water;
  std::int64_t record_count;
  bool leading_blank_pending;
  item_type previous_item_kind;

  format_state format;
};

enum class statement_kind { read, write, open, close };

// Claims the unit for a statement, creating its record on first reference.
// Returns 0 or an error number (32 invalid unit, 40 busy, 41 no memory);
// *out is the record even when it is busy.
int acquire_unit(std::int32_t unit, statement_kind kind, connection** out);
void release_unit(connection* c);

// A unit opened on the console name (CON, USER) takes standard input for a
// READ and standard output for a WRITE, statement by statement; any other
// unit keeps its handle.
void pick_console_handle(connection* c, statement_kind kind);

// The implicit connection of a unit at its first statement.
int connect_by_default(connection* c, statement_kind kind);

// The opening of every READ and WRITE: claims the unit, takes the
// statement's options word and connects the unit by default on its first
// use. A failure has been reported; returns 0 or its error number.
int claim_and_connect(std::int32_t unit, statement_kind kind, std::uint32_t options,
                    connection** out);

// Gives input read ahead beyond the last record back to the file by moving
// its position back, so that the next reader starts where the records
// stopped; a handle that cannot seek drops it. False when the move failed
// (the system code kept in the unit).
bool give_back_read_ahead(connection* c);

// Whether another connected unit holds the file that h is open on, through
// a handle of its own (standard handles are not the units' own).
bool file_held_by_another_unit(const connection* c, platform::handle h);

// Closes one unit with the default disposition; 0 or error 28.
int close_unit(connection* c);

// Frees the unit's name and buffer, closes its handle unless it is a
// standard or no handle, and marks it unconnected.
void reset_unconnected(connection* c);

// Closes every connected unit in unit-table order, skipping busy ones; the
// step that the first connection registers with the end-of-run work.
void close_all_units();

// Fills the defaults of a new connection.
void set_connection_defaults(connection* c);

// Ensures the record buffer holds at least n bytes; false when it cannot.
bool ensure_capacity(connection* c, std::size_t n);

// The statement failed: report it through the end-of-statement routine.
// disposition: 0 nothing, 1 release the unit, 2 reset it to unconnected and
// release it, 3 close it. Returns only when the error is not reported as
// severe (the output conversion error under options bit 25).
int fail_statement(int disposition, std::uint32_t id, int return_value, connection* c);

}  // namespace fmtio
