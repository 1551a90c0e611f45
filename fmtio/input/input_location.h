// The location line of a failed input statement: the diagnostic of a
// failure met while a record is read carries one more line that says where
// in the file it happened (the line number, the field's columns and its
// text as read, or where the file ended and how many lines the statement
// still needed; for a table, the count that decided its lines). It is
// shown where a person reads the error stream: on by default when that
// stream is a terminal (and no log file keeps a copy), off otherwise, so
// that diagnostics stored or compared keep their bytes; RELERR_SHOW_WHERE
// true or false forces either. What the line needs is kept here: a tally
// of lines in each connection and what the caller said of the statement in
// progress. Nothing here runs unless a statement fails, but the tally.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fmtio/format/format_control.h"

namespace fmtio {

struct connection;

// What the caller of an input statement says of it before the begin call,
// for the location line alone.
struct read_purpose {
  enum class role : std::uint8_t {
    not_said,  // nothing known of the items
    items,     // `items` items in all
    count,     // one item: the count that gives the tables their length
    table,     // the table `table` (1 or 2) of `count` points, two items each
  };
  role what = role::not_said;
  std::uint8_t table = 0;
  std::uint32_t items = 0;
  std::int64_t count = 0;
};

// Before the begin call of the next input statement. A statement that is
// told nothing is told role::not_said.
void announce_read(const read_purpose& p);
read_purpose table_read(int table, std::int64_t count);

// What the location line knows of one connection's input.
struct input_whereabouts {
  std::uint64_t lines_read = 0;  // the current record's line number in the file
  std::uint64_t lines_before_statement = 0;  // lines_read when the statement began
  bool one_record = false;  // the statement takes one record and nothing else
  read_purpose purpose;     // what its caller said of it
  std::uint64_t count_line = 0;  // where the last count was read (0: none)
};

// The begin call of an input statement, before its first record: takes the
// announcement; one_record for the list-directed READ of no items.
void input_statement_begins(connection* c, bool one_record);
// A record became current.
inline void count_input_line(input_whereabouts& w) { ++w.lines_read; }

// A field of the current record failed: it starts at buffer index `start`
// and its text as handed to the conversion is `length` bytes at `text`
// (blank-completed beyond the record end when it reached it).
void tell_field_location(const connection* c, std::size_t start, const char* text,
                         std::size_t length);

// The statement needed a record and the file had ended.
void tell_end_of_file(const connection* c);

// The next record could not be made current for another reason: it does not
// fit, or the read failed.
void tell_line_being_read(const connection* c);

// The lines a statement on the program of format control `fc` reads for
// `items` items in all: the record its begin call makes current and those
// the items begin after it, as format control takes them from the
// statement's start (the plan followed from its start on a control of its
// own; nothing of `fc` but its plan is used). -1 when that
// cannot be known (items below 0, or a format loop before the last item).
std::int64_t lines_for_items(const format_control& fc, std::int64_t items);

}  // namespace fmtio
