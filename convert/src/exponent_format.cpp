// The exponent field: lays out a single-precision value in exactly w columns
// from the digit generator's result. Under scale factor 1 the first digit
// stands before the point, so the printed exponent is X - 1 with the letter
// E, its sign and two digits; the text is right-justified after blanks.
// NaN and the infinities are words placed from the field's second column.
// Only scale factor 1 with the default exponent width is laid out; any other
// request, and any field too narrow for its text, is w asterisks (overflow).
// Finite values take the generator's fast path inline and get their digits
// as one integer, spelled straight into the columns; the words, and the rare
// values the fast path declines, go through the generator's digit string.
// Both ways share the start of the field (the sign, the width check and the
// blanks) before the digits and the exponent part after them. The field
// this program writes, E11.4, is compiled apart, its width and digit count
// constants of that copy.
#include "convert/exponent_format.h"

#include <cstddef>
#include <cstring>

#include "convert/decimal_digits.h"
#include "digit_pairs.h"
#include "fast_digits.h"

namespace convert {
namespace {

// The generator gives at most 39 digits: one before the point, 38 after it.
constexpr int max_fraction_digits = max_generated_digits - 1;

field_status overflow(int w, char* dest) {
  for (int i = 0; i < w; ++i) dest[i] = '*';
  return field_status::overflow;
}

// A blank field with the word, after a minus sign if asked, starting at its
// second column.
field_status place_word(bool minus, const digit_string& word, int w, field_status status,
                        char* dest) {
  if (w < 1 + (minus ? 1 : 0) + word.count) return overflow(w, dest);
  int at = 0;
  dest[at++] = ' ';
  if (minus) dest[at++] = '-';
  for (int i = 0; i < word.count; ++i) dest[at++] = word.digits[i];
  while (at < w) dest[at++] = ' ';
  return status;
}

// The exponent part ('E', sign, two digits) of every exponent a single can
// print under scale factor 1 (-46 to +38), made at compile time.
constexpr int first_printed_exponent = -46;
constexpr int last_printed_exponent = 38;

struct exponent_part_table {
  char part[last_printed_exponent - first_printed_exponent + 1][4];
};

consteval exponent_part_table make_exponent_parts() {
  exponent_part_table t{};
  for (int printed = first_printed_exponent; printed <= last_printed_exponent; ++printed) {
    char* part = t.part[printed - first_printed_exponent];
    const int magnitude = printed < 0 ? -printed : printed;
    part[0] = 'E';
    part[1] = printed < 0 ? '-' : '+';
    part[2] = detail::digit_pairs.pair[magnitude][0];
    part[3] = detail::digit_pairs.pair[magnitude][1];
  }
  return t;
}

constexpr exponent_part_table exponent_parts = make_exponent_parts();

// The start of a finite value's field: the sign, the width check, the
// blanks. A zero keeps no sign (and prints the exponent +00); a value that
// is not negative gets a plus sign when the flag asks for one. The text
// without its sign takes the last d + 6 columns (first digit, point, d
// digits and the four of the exponent part); the sign column, a blank when
// no sign is written, stands just before the first digit, and at the full
// width d + 6 there is none. Writes the blanks and the sign and returns the
// column of the first digit (an index, so that for constant w and d the
// compiler settles it); -1, having written nothing, when the field is too
// narrow for the text.
int place_number_start(bool negative_bit, bool zero, std::uint32_t flags, int w, int d,
                       char* dest) {
  const bool negative = negative_bit && !zero;
  const bool plus = !negative && (flags & plus_sign_flag) != 0;
  if (w < d + 6 + (negative || plus ? 1 : 0)) return -1;
  const int first_digit = w - d - 6;
  if (first_digit > 0) {
    for (int blank = 0; blank < first_digit - 1; ++blank) dest[blank] = ' ';
    dest[first_digit - 1] = negative ? '-' : (plus ? '+' : ' ');
  }
  return first_digit;
}

// Writes the exponent part of the printed exponent to dest[0..3].
void place_exponent_part(std::ptrdiff_t printed, char* dest) {
  std::memcpy(dest, exponent_parts.part[printed - first_printed_exponent], 4);
}

// The digits and the exponent part of a finite value whose n = d + 1 digits
// are `whole`, at the decimal exponent X = exponent, from the first digit's
// column p.
void lay_out_digits(std::uint64_t whole, std::ptrdiff_t exponent, int d, char* p) {
  if (d == 4) {
    // The width this program writes. One multiply by 2^32 / 10^4, rounded
    // up, puts the leading digit above bit 32 and the other four as a
    // binary fraction below it; each multiply of the fraction by 100 then
    // lifts the next two digits above bit 32. The excess of the rounded-up
    // factor, under 10^5 x 0.28 x 2^-32, stays below the 10^-4 that could
    // move a digit.
    constexpr std::uint64_t ten_thousandths = (std::uint64_t{1} << 32) / 10000u + 1u;
    constexpr std::uint64_t low_32 = 0xFFFFFFFFu;
    const std::uint64_t scaled = whole * ten_thousandths;
    const std::uint64_t first_pair = (scaled & low_32) * 100u;
    const std::uint64_t second_pair = (first_pair & low_32) * 100u;
    p[0] = static_cast<char>('0' + (scaled >> 32));
    p[1] = '.';
    detail::put_digit_pair(p + 2, static_cast<unsigned>(first_pair >> 32));
    detail::put_digit_pair(p + 4, static_cast<unsigned>(second_pair >> 32));
  } else {
    for (int i = d; i >= 1; --i) {
      p[i + 1] = static_cast<char>('0' + whole % 10);
      whole /= 10;
    }
    p[0] = static_cast<char>('0' + whole);
    p[1] = '.';
  }
  place_exponent_part(exponent - 1, p + d + 2);
}

// The words, the values the fast path declines and digit counts beyond it:
// the field from the generator's digit string. Kept out of line: these
// values are rare, and the common path does not carry them.
[[gnu::noinline]] field_status lay_out_from_string(std::uint32_t bits, int w, int d,
                                                   std::uint32_t flags, char* dest) {
  digit_string ds;
  decimal_digits(bits, d + 1, &ds);  // d + 1 is within range: d was checked
  if (ds.cls == value_class::nan) return place_word(false, ds, w, field_status::nan_written, dest);
  if (ds.cls == value_class::infinity) {
    return place_word(ds.negative, ds, w, field_status::infinity_written, dest);
  }

  const bool zero = ds.cls == value_class::zero;
  const int first_digit = place_number_start(ds.negative, zero, flags, w, d, dest);
  if (first_digit < 0) return overflow(w, dest);
  char* p = dest + first_digit;
  p[0] = ds.digits[0];
  p[1] = '.';
  for (int i = d; i >= 1; --i) p[i + 1] = ds.digits[i];
  place_exponent_part(zero ? 0 : ds.exponent - 1, p + d + 2);
  return field_status::written;
}

// A field of scale factor 1 with the default exponent width and d checked:
// a finite value through the fast path inline, else the digit string.
[[gnu::always_inline]] inline field_status format_checked(std::uint32_t bits, int w, int d,
                                                          std::uint32_t flags, char* dest) {
  const std::uint32_t magnitude_bits = bits & 0x7FFFFFFFu;
  if (d + 1 <= detail::max_fast_digits) {
    // A zero's digits are all 0 at X = 1, its printed exponent +00.
    std::uint64_t whole = 0;
    std::ptrdiff_t exponent = 1;
    // A normal value is told by one comparison; then a zero or a subnormal.
    // Infinities and NaN go to the digit string.
    bool found;
    bool zero = false;
    if (magnitude_bits - 0x00800000u < 0x7F000000u) [[likely]] {
      found = detail::fast_decimal_digits(detail::single_magnitude_as_double(magnitude_bits), d + 1,
                                          &whole, &exponent);
    } else {
      zero = magnitude_bits == 0;
      found = zero ||
              (magnitude_bits < 0x00800000u &&
               detail::fast_decimal_digits(detail::single_magnitude_as_double(magnitude_bits),
                                           d + 1, &whole, &exponent));
    }
    if (found) {
      const int first_digit =
          place_number_start((bits >> 31) != 0, zero, flags, w, d, dest);
      if (first_digit < 0) return overflow(w, dest);
      lay_out_digits(whole, exponent, d, dest + first_digit);
      return field_status::written;
    }
  }
  return lay_out_from_string(bits, w, d, flags, dest);
}

}  // namespace

field_status format_exponent_field(std::uint32_t bits, int w, int k, int d, int e,
                                   std::uint32_t flags, char* dest) {
  // The field this program writes (1PE11.4) gets a copy of its own, in
  // which its width and digit count are constants of the code.
  if (w == 11 && d == 4 && k == 1 && e == 0) return format_checked(bits, 11, 4, flags, dest);
  if (w < 0) w = 0;
  if (k != 1 || e != 0 || d < 0 || d > max_fraction_digits) return overflow(w, dest);
  return format_checked(bits, w, d, flags, dest);
}

}  // namespace convert
