// The exponent field: lays out a single-precision value in exactly w columns
// from the digit generator's result. Under scale factor 1 the first digit
// stands before the point, so the printed exponent is X - 1 with the letter
// E, its sign and two digits; the text is right-justified after blanks.
// NaN and the infinities are words placed from the field's second column.
// Only scale factor 1 with the default exponent width is laid out; any other
// request, and any field too narrow for its text, is w asterisks (status 2).
#include "fmtio/cvt_int_to_text.h"
#include "fmtio/cvt_real_to_text.h"

namespace fmtio {
namespace {

// The generator gives at most 39 digits: one before the point, 38 after it.
constexpr int max_fraction_digits = 38;

int overflow(int w, char* dest) {
  for (int i = 0; i < w; ++i) dest[i] = '*';
  return cvt_status_overflow;
}

// A blank field with the word, after a minus sign if asked, starting at its
// second column.
int place_word(bool minus, const digit_string& word, int w, int status, char* dest) {
  if (w < 1 + (minus ? 1 : 0) + word.count) return overflow(w, dest);
  int at = 0;
  dest[at++] = ' ';
  if (minus) dest[at++] = '-';
  for (int i = 0; i < word.count; ++i) dest[at++] = word.digits[i];
  while (at < w) dest[at++] = ' ';
  return status;
}

}  // namespace

int cvt_ieee_s_to_text_ex(std::uint32_t bits, int w, int k, int d, int e, std::uint32_t flags,
                          char* dest) {
  if (w < 0) w = 0;
  if (k != 1 || e != 0 || d < 0 || d > max_fraction_digits) return overflow(w, dest);

  digit_string ds;
  cvtas_s_to_a(bits, d + 1, &ds);
  if (ds.cls == value_class::nan) return place_word(false, ds, w, cvt_status_nan, dest);
  if (ds.cls == value_class::infinity) {
    return place_word(ds.negative, ds, w, cvt_status_infinity, dest);
  }

  // A zero keeps no sign and prints the exponent +00.
  const bool zero = ds.cls == value_class::zero;
  const bool negative = ds.negative && !zero;
  const bool plus = !negative && (flags & cvt_flag_plus) != 0;
  const int printed = zero ? 0 : ds.exponent - 1;

  const int length = d + 6 + (negative || plus ? 1 : 0);
  if (w < length) return overflow(w, dest);

  // Blanks, then the sign column (a blank when no sign is written) just
  // before the first digit; at the full width d + 6 there is no sign column.
  char* p = dest + (w - d - 6);
  if (p > dest) {
    for (char* blank = dest; blank < p - 1; ++blank) *blank = ' ';
    p[-1] = negative ? '-' : (plus ? '+' : ' ');
  }
  p[0] = ds.digits[0];
  p[1] = '.';
  // Copied one byte at a time from the last: the digits were just stored
  // byte by byte, and a wider load over them would wait for those stores.
  for (int i = d; i >= 1; --i) p[i + 1] = ds.digits[i];
  p += d + 2;
  const int magnitude = printed < 0 ? -printed : printed;  // at most 45
  p[0] = 'E';
  p[1] = printed < 0 ? '-' : '+';
  p[2] = static_cast<char>('0' + magnitude / 10);
  p[3] = static_cast<char>('0' + magnitude % 10);
  return 0;
}

}  // namespace fmtio
