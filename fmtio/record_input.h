// The input half of a unit's record state, as the input statements use it:
// making the next record current out of the read-ahead (cut_record over any
// source of bytes, next_input_record over the unit's handle), taking one field at
// the record position with its blank completion beyond the record end,
// skipping right, and converting a field's text into its item. The input
// statements themselves (begin, transfer, end) sit on top of these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fmtio/convert/integer_scan.h"
#include "fmtio/convert/real_scan.h"
#include "fmtio/unit.h"
#include "platform/platform.h"

namespace fmtio {

// What one read call delivered, with the calling thread's error code after
// it and that code's class.
struct read_outcome {
  bool ok;
  std::size_t got;
  platform::sys_error code;
  platform::error_class cls;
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

enum class get_result { record, end_of_file, failed };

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
get_result cut_record(connection* c, const byte_source& source, message_id* error);

// cut_record over the unit's handle: one byte per read for standard input
// redirected from a file or a pipe, all the free buffer space otherwise.
get_result next_input_record(connection* c, message_id* error);

// skip_right on input: beyond the record end the position stays at the end
// and the columns are counted as skipped.
void skip_right_input(connection* c, std::uint64_t n);

// Whether any of the eight bytes at p is a comma. A byte equal to the comma
// is zero after the exclusive or, and a word with a zero byte has a borrow
// reach bit 7 of some byte that was below 0x80: exact as a yes or no.
inline bool comma_in_word(const char* p) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  const std::uint64_t x = word ^ (ones * ',');
  return ((x - ones) & ~x & (ones * 0x80)) != 0;
}

// Whether any of the n bytes at p (n at least 8) is a comma, a word at a
// time, the last word overlapping the one before it.
inline bool has_comma(const char* p, std::size_t n) {
  for (std::size_t at = 0; at + 8 < n; at += 8)
    if (comma_in_word(p + at)) return true;
  return comma_in_word(p + n - 8);
}

// The usual field: w columns all inside the record and, when a comma would
// end it, free of commas. Taken in place (*text), the position moved past
// it; false, with nothing moved, for any other field.
inline bool take_whole_field(connection* c, std::uint32_t w, bool comma_ends, const char** text) {
  const std::size_t start = c->position;
  if (c->record_end - start < w) return false;
  if (comma_ends && (w < 8 || has_comma(c->buffer + start, w))) return false;
  c->position = start + w;
  *text = c->buffer + start;
  return true;
}

// The text of one field. `heap` is set when the blank-completed copy did
// not fit the caller's spare area; the caller frees it after conversion.
struct field_text {
  const char* text;
  std::size_t length;
  char* heap;
};

// Takes a field of w columns at the record position. A comma ends it early
// when comma_ends (integer and exponent fields) and is consumed; a field
// that reaches the record end is completed with blanks in a copy of w
// bytes. False when that copy cannot be obtained.
bool take_field(connection* c, std::uint32_t w, bool comma_ends, char* spare,
                std::size_t spare_size, field_text* out);

// Whether a field kind takes an item of this type: a character field any
// item, an integer field the integer, an exponent field the real.
inline bool field_takes(const field& f, const item& it) {
  switch (f.kind) {
    case format_kind::integer_field: return it.type == item_type::integer;
    case format_kind::exponent_field: return it.type == item_type::real;
    default: return true;
  }
}

// The blank handling of the unit as the scanners take it.
inline std::uint32_t scan_options(const connection* c) {
  return c->blanks == blank_mode::null ? convert::ignore_blanks : 0u;
}

// An exponent field's text into its real item; the scanner's result is kept
// whether or not the scan succeeded. Returns the scanner's status (ok for
// success).
inline convert::scan_status scan_real_item(const connection* c, const field& f, int k,
                                           const char* text, std::size_t length, const item& it) {
  float v = 0.0f;
  const convert::scan_status status =
      convert::scan_real_field(text, length, k, f.d, scan_options(c), &v);
  *static_cast<float*>(it.address) = v;
  return status;
}

// The usual numeric field, taken and converted where it stands: w columns
// all inside the record, scanned in place. A comma would end the field
// early, but neither scanner accepts a comma anywhere in its text, so a
// scan that succeeds has met none and took the very text that the comma
// rule takes; any other field (short, ended by a comma, or simply invalid)
// is left to take_field and convert_field, with nothing moved: true when
// the field was taken, the position moved past it and the item stored.
inline bool convert_in_place(connection* c, const field& f, int k, const item& it) {
  const std::size_t start = c->position;
  if (c->record_end - start < f.w) return false;
  const char* text = c->buffer + start;
  if (f.kind == format_kind::exponent_field) {
    if (scan_real_item(c, f, k, text, f.w, it) != convert::scan_status::ok) return false;
  } else {
    std::int32_t v = 0;
    if (convert::scan_integer_field(text, f.w, scan_options(c), &v) != convert::scan_status::ok)
      return false;
    *static_cast<std::int32_t*>(it.address) = v;
  }
  c->position = start + f.w;
  return true;
}

// Converts the field's text into the item by field kind, with the unit's
// blank handling. Returns message_id::none or the input conversion error
// (64: invalid text or out of range; the item is then 0 for an integer and
// the scanner's result for a real).
message_id convert_field(const connection* c, const field& f, int k, const char* text,
                         std::size_t length, const item& it);

}  // namespace fmtio
