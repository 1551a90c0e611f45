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

#include "fmtio/format_control.h"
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

// The lines a statement on the program of format control `fc` reads for
// `items` items in all: the record its begin call makes current and those
// the items begin after it, as format control takes them from the
// statement's start (the plan followed on a copy of `fc`). -1 when that
// cannot be known (items below 0, or a format loop before the last item).
std::int64_t lines_for_items(const format_control& fc, std::int64_t items);

}  // namespace fmtio
