// The exponent field: lays out a single-precision value in exactly w columns
// from the digit generator's result. Under scale factor 1 the first digit
// stands before the point, so the printed exponent is X - 1 with the letter
// E, its sign and two digits; the text is right-justified after blanks.
// NaN and the infinities are words placed from the field's second column.
// Only scale factor 1 with the default exponent width is laid out; any other
// request, and any field too narrow for its text, is w asterisks (status 2).
// Finite values take the generator's fast path inline and get their digits
// as one integer, spelled straight into the columns; the words, and the rare
// values the fast path declines, go through the generator's digit string.
#include <cstring>

#include "fmtio/cvt_digits_fast.h"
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

// Column texts for the fast layout, made at compile time: every pair of
// digits, and the exponent part ('E', sign, two digits) of every exponent
// a single can print under scale factor 1 (-46 to +38).
struct column_texts {
  char pairs[100][2];
  char exponents[85][4];
};

constexpr int first_printed_exponent = -46;

consteval column_texts make_column_texts() {
  column_texts t{};
  for (int i = 0; i < 100; ++i) {
    t.pairs[i][0] = static_cast<char>('0' + i / 10);
    t.pairs[i][1] = static_cast<char>('0' + i % 10);
  }
  for (int i = 0; i < 85; ++i) {
    const int printed = first_printed_exponent + i;
    const int magnitude = printed < 0 ? -printed : printed;
    t.exponents[i][0] = 'E';
    t.exponents[i][1] = printed < 0 ? '-' : '+';
    t.exponents[i][2] = static_cast<char>('0' + magnitude / 10);
    t.exponents[i][3] = static_cast<char>('0' + magnitude % 10);
  }
  return t;
}

constexpr column_texts texts = make_column_texts();

// The field of a finite value whose n = d + 1 digits are `whole`, at the
// decimal exponent X = exponent; the field is known to be wide enough.
void lay_out_digits(std::uint64_t whole, int exponent, bool negative, bool plus, int w, int d,
                    char* dest) {
  // Blanks, then the sign column (a blank when no sign is written) just
  // before the first digit; at the full width d + 6 there is no sign column.
  char* p = dest + (w - d - 6);
  if (p > dest) {
    for (char* blank = dest; blank < p - 1; ++blank) *blank = ' ';
    p[-1] = negative ? '-' : (plus ? '+' : ' ');
  }
  if (d == 4) {
    // The table's own field, with constant divisors.
    const auto v = static_cast<std::uint32_t>(whole);
    const std::uint32_t lead = v / 10000u;
    const std::uint32_t rest = v - 10000u * lead;
    const std::uint32_t high = rest / 100u;
    p[0] = static_cast<char>('0' + lead);
    p[1] = '.';
    std::memcpy(p + 2, texts.pairs[high], 2);
    std::memcpy(p + 4, texts.pairs[rest - 100u * high], 2);
  } else {
    for (int i = d; i >= 1; --i) {
      p[i + 1] = static_cast<char>('0' + whole % 10);
      whole /= 10;
    }
    p[0] = static_cast<char>('0' + whole);
    p[1] = '.';
  }
  std::memcpy(p + d + 2, texts.exponents[exponent - 1 - first_printed_exponent], 4);
}

// The words, the values the fast path declines and digit counts beyond it:
// the field from the generator's digit string. Kept out of line so that the
// fast path stays a leaf.
[[gnu::noinline]] int lay_out_from_string(std::uint32_t bits, int w, int d, std::uint32_t flags,
                                          char* dest) {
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

}  // namespace

int cvt_ieee_s_to_text_ex(std::uint32_t bits, int w, int k, int d, int e, std::uint32_t flags,
                          char* dest) {
  if (w < 0) w = 0;
  if (k != 1 || e != 0 || d < 0 || d > max_fraction_digits) return overflow(w, dest);

  const std::uint32_t magnitude_bits = bits & 0x7FFFFFFFu;
  if (magnitude_bits < 0x7F800000u && d + 1 <= detail::max_fast_digits) {
    // A zero keeps no sign and prints the exponent +00.
    const bool negative = (bits >> 31) != 0 && magnitude_bits != 0;
    const bool plus = !negative && (flags & cvt_flag_plus) != 0;
    if (w < d + 6 + (negative || plus ? 1 : 0)) return overflow(w, dest);
    std::uint64_t whole = 0;
    int exponent = 1;
    if (magnitude_bits == 0 ||
        detail::fast_decimal_digits(detail::single_magnitude_as_double(magnitude_bits), d + 1,
                                    &whole, &exponent)) {
      lay_out_digits(whole, exponent, negative, plus, w, d, dest);
      return 0;
    }
  }

  return lay_out_from_string(bits, w, d, flags, dest);
}

}  // namespace fmtio
