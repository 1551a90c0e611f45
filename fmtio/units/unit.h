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

#include "fmtio/units/device_table.h"
#include "fmtio/format/format.h"
#include "fmtio/format/format_control.h"
#include "fmtio/input/input_location.h"
#include "fmtio/statement.h"
#include "platform/platform.h"
#include "runtime/diagnostics/catalogue.h"

namespace fmtio {

// Every connection is sequential and formatted, with stream records ended by
// a line feed, LIST carriage control (a record's first character is data),
// short input records read as if padded with blanks, blanks among the digits
// of a numeric input field passed over, and no delimiters around
// list-directed text: none of it has another value to choose, so no field
// holds it.

inline constexpr std::size_t max_name_length = 256;

// The name a diagnostic shows for a unit that has none, and the name a
// closed unit keeps; the quotes are part of it.
inline constexpr std::string_view unknown_file_name = "\"Unknown\"";

// Positions and columns on both sides are offsets into the unit's buffer,
// counted from 0; only a message that shows a column counts from 1.

// The input half, moved by record input and field input: the read-ahead,
// the current record and the position in it.
struct input_record {
  std::size_t ahead_start;
  std::size_t ahead_count;
  std::size_t record_start;
  std::size_t record_end;
  std::size_t position;
  std::uint64_t skipped_past_end;  // columns skipped or read beyond the record end
  // The kind of file the connection's handle reached, learnt when it was
  // connected; a unit on the console name changes its handle with the
  // statement, so the kind holds for `connected_handle` only.
  platform::file_kind connected_kind;
  platform::handle connected_handle;
  // How the handle is read, learnt at its first record for the handle that
  // `read_from` names: whether it is standard input, and whether it is read
  // a byte at a time.
  bool read_mode_known;
  bool standard_input;
  bool single_byte;
  platform::handle read_from;
};

// The output half, moved by record output and the output statements. The
// record is built at the buffer's start, so a column is its offset there.
struct output_record {
  std::size_t position;  // where the next field goes
  std::size_t length;    // the record's length: one past the last column written
  std::uint64_t count;   // the records written since the connection
  bool leading_blank_pending;
};

struct connection {
  std::int32_t unit;
  bool connected;
  std::atomic<bool> busy;  // a statement holds the unit (shared with the thread that ends the run)
  char name[max_name_length + 1];
  std::size_t name_length;
  bool has_name;
  platform::handle handle;
  platform::file_identity identity;  // of the file that the unit's own handle reached
  bool read_only;
  bool disk_file;
  bool truncate_pending;
  bool console_by_statement;
  device device_kind;
  std::size_t record_area;       // the columns of an output record, as the buffer is sized for one
  std::size_t list_width;        // the line width of list-directed output
  std::size_t initial_capacity;  // the record buffer's size at connection
  std::uint32_t system_error;

  // The record buffer, shared by the input and output halves.
  char* buffer;
  std::size_t capacity;

  input_record in;
  output_record out;

  format_control format;

  // For the location line of a failure only.
  input_whereabouts where;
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

// The opening of every READ and WRITE: claims the unit and connects it by
// default on its first use. A failure has been reported; returns no_error
// or its error number.
error_number claim_and_connect(std::int32_t unit, statement_kind kind, connection** out);

// Gives input read ahead beyond the last record back to the file by moving
// its position back, so that the next reader starts where the records
// stopped; a handle that cannot seek drops it. False when the move failed
// (the system code kept in the unit).
bool give_back_read_ahead(connection* c);

// Whether another connected unit holds the file that c's own handle is open
// on against c, through a handle of its own (standard handles are not the
// units' own), as the share mode "others may read" holds it: one of the two
// may write. Two connections that both only read share the file. The files
// are told apart by the identities their opens learnt.
bool file_held_by_another_unit(const connection* c);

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
// When the run goes on (a diagnostic that is not severe) it returns the
// error number.
error_number fail_statement(after_failure then, message_id id, connection* c);

// A READ or WRITE in progress failed: its context is cleared, its claim on
// the unit ends, and fail_statement reports it.
error_number fail_statement(statement_context& ctx, message_id id);

}  // namespace fmtio
