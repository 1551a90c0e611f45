// The location line of a failed input statement: with RELERR_SHOW_WHERE
// true, the diagnostic of a failure met while a record is read carries one
// more line that says where in the file it happened (the line number, the
// field's columns and its text as read, or where the file ended and how
// many lines the statement still needed). The line is attached to the next
// diagnostic before the statement fails; with the switch off nothing here
// does anything, and nothing here runs unless a statement fails.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fmtio/format.h"
#include "fmtio/statement.h"
#include "fmtio/unit.h"

namespace fmtio {

// A field of the current record failed: it starts at buffer index `start`
// and its text as handed to the conversion is `length` bytes at `text`
// (blank-completed beyond the record end when it reached it).
void tell_field_location(const connection* c, std::size_t start, const char* text,
                         std::size_t length);

// The statement needed a record and the file had ended.
void tell_end_of_file(const statement_context& ctx, const connection* c);

// The next record could not be made current for another reason: it does not
// fit, or the read failed.
void tell_line_being_read(const connection* c);

// The lines a statement still needs when it stands at the start of a record
// that is not there: that record and those its items_left items would take
// after it, found by running format control on a copy of its state. -1
// when that cannot be known (items_left below 0, or a program that would
// loop without a field).
std::int64_t lines_still_needed(const format_state& at_record_start, std::int64_t items_left);

}  // namespace fmtio
