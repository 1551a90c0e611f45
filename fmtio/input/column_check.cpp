// The column check. A table line is looked at field by field, over the
// columns its fields were read from (w columns each, blanks beyond the end
// of the line), for these marks, none of which a well-formed table of
// right-justified numbers shows (positive values leave the sign column
// blank, negative ones may fill all w columns, every number has a point
// and an exponent, one with a letter has a sign and two digits or more,
// one without a letter a sign and any digits, and a field may be all
// blank):
//   - a number runs on into the next field: the field's last column and the
//     next field's first column are both digits or points (the next field
//     of the line also when the table ends before it is read);
//   - digits on both sides of a blank inside a field;
//   - a number that ends before the field's last column while the line goes
//     on: the columns after it moved left; the line ends inside a number:
//     a character of the line was lost;
//   - an exponent letter (E, D, Q in either case) followed by digits without
//     a sign, or a number without any exponent (read as a tenth of what it
//     shows): the exponent lost its sign;
//   - an exponent that ends in its sign, or a letter and a sign with one
//     digit only: it lost its digits;
//   - an exponent without a decimal point: a character was lost;
//   - a comma in the columns read, which ends a field early and moves every
//     field after it (reported once for the line).
// Each finding is kept with its line, columns and text; the first ones are
// written at the end of a run that succeeded, the rest counted.
#include "fmtio/input/column_check.h"

#include <cstring>

#include "fmtio/input/input_location.h"
#include "fmtio/input/line_text.h"
#include "fmtio/units/unit.h"
#include "runtime/env_switch.h"
#include "runtime/diagnostics/error_stream.h"

namespace fmtio {
namespace {

enum class symptom : std::uint8_t {
  runs_on,
  blank_between_digits,
  exponent_without_sign,
  exponent_one_digit,
  exponent_no_digits,
  no_exponent,
  no_point,
  ends_early,
  line_ends_inside,
  comma,
};

const char* said(symptom m) {
  switch (m) {
    case symptom::runs_on: return "a number runs on into the next field";
    case symptom::blank_between_digits: return "digits on both sides of a blank";
    case symptom::exponent_without_sign: return "the exponent has no sign";
    case symptom::exponent_one_digit: return "the exponent has one digit after its letter and sign";
    case symptom::exponent_no_digits: return "the exponent has no digits";
    case symptom::no_exponent: return "no exponent (a lost exponent sign?): read as a tenth of it";
    case symptom::no_point: return "no decimal point (a character lost?)";
    case symptom::ends_early: return "the number ends before the field's last column";
    case symptom::line_ends_inside: return "the line ends inside the number";
    case symptom::comma: return "a comma ends the field early and moves the fields after it";
  }
  return "";
}

struct finding {
  std::uint64_t line;
  std::uint64_t first_column;
  std::uint32_t width;
  symptom what;
  char text[16];
  std::uint8_t text_length;
};

// The findings written one by one; any more are counted.
constexpr std::size_t findings_kept = 100;
finding kept[findings_kept];
std::uint64_t found = 0;

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }
bool is_digit_or_point(char ch) { return is_digit(ch) || ch == '.'; }
bool is_exponent_letter(char ch) {
  switch (ch) {
    case 'E': case 'e': case 'D': case 'd': case 'Q': case 'q': return true;
    default: return false;
  }
}

// One line's fields as read: the columns of the line, blank beyond its end.
struct table_line {
  const char* text;
  std::size_t length;  // the line's own columns
  std::size_t width;   // the columns of one field
  std::uint64_t number;
  char at(std::size_t column) const { return column < length ? text[column] : ' '; }
};

void keep(const table_line& l, std::size_t field_start, symptom what) {
  if (found++ >= findings_kept) return;
  finding& f = kept[found - 1];
  f.line = l.number;
  f.first_column = field_start + 1;
  f.width = static_cast<std::uint32_t>(l.width);
  f.what = what;
  f.text_length = static_cast<std::uint8_t>(l.width < sizeof f.text ? l.width : sizeof f.text);
  for (std::size_t i = 0; i < f.text_length; ++i) f.text[i] = l.at(field_start + i);
}

// The parts of the number that a field holds, blanks passed over.
struct number_shape {
  bool point = false;
  bool nonzero_digit = false;
  bool exponent = false;           // a letter, or a sign after the mantissa
  bool letter_without_sign = false;
  int exponent_digits = 0;
  bool letter = false;
};

number_shape shape_of(const table_line& l, std::size_t first, std::size_t last) {
  number_shape n;
  bool mantissa_seen = false;
  for (std::size_t i = first; i < last; ++i) {
    const char ch = l.at(i);
    if (ch == ' ') continue;
    if (n.exponent) {
      if (is_digit(ch)) ++n.exponent_digits;
      continue;
    }
    if (is_exponent_letter(ch)) {
      n.exponent = n.letter = true;
      std::size_t j = i + 1;
      while (j < last && l.at(j) == ' ') ++j;
      n.letter_without_sign = j < last && is_digit(l.at(j));
      continue;
    }
    if ((ch == '+' || ch == '-') && mantissa_seen) {
      n.exponent = true;
      continue;
    }
    if (ch == '.') n.point = true;
    if (is_digit(ch)) {
      mantissa_seen = true;
      if (ch != '0') n.nonzero_digit = true;
    }
  }
  return n;
}

// The first symptom the field at `start` shows; `next_in_line`: a field of
// the same line follows it, read or not.
bool field_mark(const table_line& l, std::size_t start, bool next_in_line, symptom* what) {
  const std::size_t end = start + l.width;
  std::size_t first = start;
  while (first < end && l.at(first) == ' ') ++first;
  if (first == end) return false;  // an all-blank field
  std::size_t last = end;
  while (l.at(last - 1) == ' ') --last;
  if (next_in_line && is_digit_or_point(l.at(end - 1)) && is_digit_or_point(l.at(end))) {
    *what = symptom::runs_on;
    return true;
  }
  for (std::size_t i = first + 1; i < last; ++i) {
    if (l.at(i) != ' ' || !is_digit_or_point(l.at(i - 1))) continue;
    std::size_t j = i;
    while (l.at(j) == ' ') ++j;
    if (is_digit_or_point(l.at(j))) {
      *what = symptom::blank_between_digits;
      return true;
    }
  }
  if (last < end) {
    // Blanks after the number that are the line's own columns: it moved
    // left; blanks only beyond the line's end: the line was cut short.
    *what = last < l.length ? symptom::ends_early : symptom::line_ends_inside;
    return true;
  }
  const number_shape n = shape_of(l, first, last);
  const char final = l.at(last - 1);
  if (n.letter_without_sign) *what = symptom::exponent_without_sign;
  else if (final == '+' || final == '-') *what = symptom::exponent_no_digits;
  else if (n.letter && n.exponent_digits == 1) *what = symptom::exponent_one_digit;
  else if (!n.exponent && n.nonzero_digit) *what = symptom::no_exponent;
  else if (n.exponent && !n.point) *what = symptom::no_point;
  else return false;
  return true;
}

}  // namespace

// Read once, when the program starts: the environment the run was given.
const bool column_check_asked = runtime::switch_is_true(runtime::env_var::check_columns);

void look_at_table_line(const connection* c, bool more_fields_in_line) {
  const input_whereabouts& w = c->where;
  if (w.purpose.what != read_purpose::role::table || w.lines_read == w.lines_before_statement ||
      !c->format.step)
    return;
  table_line l{c->buffer + c->in.record_start, c->in.record_end - c->in.record_start,
               c->format.step->f.width, w.lines_read};
  if (l.width == 0) return;
  const std::size_t read = c->in.position - c->in.record_start + c->in.skipped_past_end;
  if (const void* comma = std::memchr(l.text, ',', c->in.position - c->in.record_start)) {
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(comma) - l.text);
    keep(l, at - at % l.width, symptom::comma);
    return;
  }
  const std::size_t fields = read / l.width;
  for (std::size_t k = 0; k < fields; ++k) {
    symptom what{};
    if (field_mark(l, k * l.width, k + 1 < fields || more_fields_in_line, &what))
      keep(l, k * l.width, what);
  }
}

int report_column_findings() {
  if (found == 0) return 0;
  runtime::prepare_error_stream();
  const std::uint64_t shown = found < findings_kept ? found : findings_kept;
  for (std::uint64_t i = 0; i < shown; ++i) {
    const finding& f = kept[i];
    line_text t;
    t << "relerr: columns: line " << f.line << ", columns " << f.first_column << "-"
      << f.first_column + f.width - 1 << ": ";
    t.add_quoted(f.text, f.text_length);
    t << ": " << said(f.what) << "\n";
    runtime::write_error_stream(t.text(), t.size());
  }
  line_text t;
  t << "relerr: columns: " << found << (found == 1 ? " field looks" : " fields look")
    << " shifted or cut";
  if (found > shown) t << " (the first " << shown << " shown)";
  t << "; status " << static_cast<std::uint64_t>(shifted_columns_status) << "\n";
  runtime::write_error_stream(t.text(), t.size());
  return shifted_columns_status;
}

}  // namespace fmtio
