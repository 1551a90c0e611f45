// The column check, on request (RELERR_CHECK_COLUMNS true): every line of
// the two tables is looked at, as far as its fields were read, for the
// marks of a column shifted or cut, which the conversion itself takes
// without complaint (a digit inserted or deleted moves every later field
// of its line; a lost exponent sign rescales a value). A run that succeeds
// then reports each such field on the error stream, with its line, columns
// and text, and ends with status 99 when any was found. Off, nothing here
// runs: the switch is read once, before the program's own code, and a
// record's end tests only that answer, in line.
#pragma once

#include <cstdint>

namespace fmtio {

struct connection;

// The status of a run that succeeded but whose tables hold fields that
// look shifted or cut: no diagnostic number, console event or dump status.
inline constexpr int shifted_columns_status = 99;

// The current record of c is a line of a table read and the statement is
// done with it (a new record is needed, or the statement ends): looks at
// its fields as read, when the check is on. more_fields_in_line: the
// format had fields left for the line when the statement ended.
void look_at_table_line(const connection* c, bool more_fields_in_line);

// Whether the check was asked for (RELERR_CHECK_COLUMNS true at start-up).
extern const bool column_check_asked;

inline void check_table_line(const connection* c, bool more_fields_in_line) {
  if (column_check_asked) look_at_table_line(c, more_fields_in_line);
}

// At the end of a run that succeeded: writes what was found to the error
// stream and returns the status the run ends with (0 when nothing, or the
// check off).
int report_column_findings();

}  // namespace fmtio
