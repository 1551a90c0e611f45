// Field input, as the input statements use it: taking one field at the
// record position with its blank completion beyond the record end, skipping
// right, and converting a field's text into its item, in place where the
// field stands whole in the record. The record itself is made current by
// record input (fmtio/input/record_input.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "convert/integer_scan.h"
#include "convert/real_scan.h"
#include "fmtio/units/unit.h"

namespace fmtio {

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
  const std::size_t start = c->in.position;
  if (c->in.record_end - start < w) return false;
  if (comma_ends && (w < 8 || has_comma(c->buffer + start, w))) return false;
  c->in.position = start + w;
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
// item, a numeric field its own type.
inline bool field_takes(const field& f, const input_item& it) {
  return f.kind == format_kind::character_field || it.type == field_item_type(f.kind);
}

// Blanks among the digits of a numeric field are passed over, on every unit.
inline constexpr std::uint32_t scan_options = convert::ignore_blanks;

// An exponent field's text into its real item; the scanner's result is kept
// whether or not the scan succeeded. Returns the scanner's status (ok for
// success).
inline convert::scan_status scan_real_item(const field& f, int scale, const char* text,
                                           std::size_t length, const input_item& it) {
  return convert::scan_real_field(text, length, scale, f.digits, scan_options,
                                  static_cast<float*>(it.address));
}

// The usual numeric fields of one step, taken and converted where they
// stand, one after another from the record position: each field's columns
// all inside the record, scanned in place. A comma would end a field early,
// but neither scanner accepts a comma anywhere in its text, so a scan that
// succeeds has met none and took the very text that the comma rule takes.
// The first field that is not usual (short, ended by a comma, or simply
// invalid), or whose item is not of the field's type, stops the run with
// nothing of it moved, and is left to field_takes, take_field and
// convert_field. Returns the fields taken: the position is moved past them
// and their items stored.
inline std::size_t convert_in_place(connection* c, const field& f, int scale, input_items items) {
  // The field's particulars stay at hand across the scans.
  const std::size_t w = f.width;
  const field kept = f;
  const bool real = f.kind == format_kind::exponent_field;
  const item_type type = field_item_type(f.kind);
  const char* text = c->buffer + c->in.position;
  // The fields whose columns all lie inside the record, counted once for
  // the run rather than asked at every field.
  const std::size_t room = c->in.record_end - c->in.position;
  const std::size_t whole = w == 0 ? items.size() : room / w;
  const std::size_t limit = whole < items.size() ? whole : items.size();
  std::size_t taken = 0;
  for (; taken < limit; ++taken) {
    const input_item& it = items[taken];
    if (it.type != type) break;
    if (real) {
      if (scan_real_item(kept, scale, text, w, it) != convert::scan_status::ok) break;
    } else {
      std::int32_t v = 0;
      if (convert::scan_integer_field(text, w, scan_options, &v) != convert::scan_status::ok) break;
      *static_cast<std::int32_t*>(it.address) = v;
    }
    text += w;
  }
  c->in.position += taken * w;
  return taken;
}

// Converts the field's text into the item by field kind. Returns message_id::none or the input conversion error
// (64: invalid text or out of range; the item is then 0 for an integer and
// the scanner's result for a real).
message_id convert_field(const field& f, int scale, const char* text, std::size_t length,
                         const input_item& it);

}  // namespace fmtio
