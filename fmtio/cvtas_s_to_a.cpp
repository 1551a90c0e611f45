// The digit generator: a single-precision value to its class, sign, decimal
// exponent and N correctly rounded significant digits (ties to even).
//
// Nearly every value is settled by double-precision multiplication: the
// single widens to double exactly, and scaling it by the tabulated 10^(N-X)
// gives v, whose N-digit rounding is the integer nearest to v. The table
// entries and the products are each rounded once (three roundings at most),
// so v is off by less than 3 x 2^-53 v; only when v lies within 2^-50 v of
// a halfway point n + 0.5 can the error decide the rounding, and then the exact expansion of the stored number
// (cvt_exact_decimal) settles it. Exact ties always land there. Beyond 14
// digits the double has too little room below the point, so such requests
// go to the exact expansion directly.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "fmtio/cvt_exact_decimal.h"
#include "fmtio/cvt_real_to_text.h"
#include "fmtio/pow10_table.h"

namespace fmtio {
namespace {

constexpr int max_digits = 39;
constexpr int max_fast_digits = 14;

// 10^0 .. 10^14 as integers, for the carry test of the fast path.
constexpr std::int64_t pow10_integer[] = {
    1,           10,           100,           1000,           10000,
    100000,      1000000,      10000000,      100000000,      1000000000,
    10000000000, 100000000000, 1000000000000, 10000000000000, 100000000000000,
};

void set_text(digit_string* out, const char* text, int length) {
  for (int i = 0; i < length; ++i) out->digits[i] = text[i];
  out->count = length;
}

// "00" to "99": the fast path spells its integer two digits at a time.
struct digit_pair {
  char tens, ones;
};

struct digit_pair_table {
  digit_pair pair[100];
};

consteval digit_pair_table make_digit_pairs() {
  digit_pair_table table{};
  for (int i = 0; i < 100; ++i) {
    table.pair[i] = {static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10)};
  }
  return table;
}

constexpr digit_pair_table digit_pairs = make_digit_pairs();

// Writes the n decimal digits of value (below 10^n), leading zeros included.
template <typename Unsigned>
void spell_fixed(Unsigned value, int n, char* digits) {
  int i = n;
  for (; i >= 2; i -= 2) {
    const digit_pair& pair = digit_pairs.pair[value % 100];
    value /= 100;
    digits[i - 2] = pair.tens;
    digits[i - 1] = pair.ones;
  }
  if (i == 1) digits[0] = static_cast<char>('0' + value);
}

// x * 10^power with the tabulated powers. The table ends at 10^38; the
// larger powers that tiny values need (up to 10^58) are taken as
// 10^(power-38), at most 10^20 and so held exactly, and then 10^38: one
// rounding more.
double scaled(double x, int power) {
  if (power <= pow10_last) return x * pow10_nearest(power);
  return x * pow10_nearest(power - pow10_last) * pow10_nearest(pow10_last);
}

// The fast path; false when the scaled value is too close to a halfway point.
//
// The decimal exponent X (10^(X-1) <= x < 10^X) comes first. With e2 the
// binary exponent of the leading bit, floor(e2 * log10 2) is floor(log10 x)
// or one less; 78913 / 2^18 is log10 2 close enough for that floor to be
// exact over the range of a single. One comparison with the next power of
// ten decides (no single reaches 10^39). Where x lies within rounding of that
// power the choice may fall either way; both give the same digits, because
// the scaled value then sits next to 10^n or 10^(n-1) and the carry rule
// below joins the two.
bool fast_digits(double x, int n, digit_string* out) {
  // x is a normal double even for a subnormal single: e2 is its exponent.
  const int e2 = static_cast<int>(std::bit_cast<std::uint64_t>(x) >> 52) - 1023;
  const int below = (e2 * 78913) >> 18;  // arithmetic shift: floor for e2 < 0
  // Both candidates are scaled up front; the comparison only picks one.
  const double lower = scaled(x, n - below - 1);
  const double upper = scaled(x, n - below - 2);
  const bool above = below < pow10_last && x >= pow10_nearest(std::min(below + 1, pow10_last));
  int exponent = below + 1 + (above ? 1 : 0);
  const double v = above ? upper : lower;

  // v is below 10^14, so the signed conversions (single instructions on
  // common machines, unlike the unsigned ones) are exact.
  std::int64_t whole = static_cast<std::int64_t>(v);
  const double fraction = v - static_cast<double>(whole);  // exact
  const double margin = v * 0x1p-50;  // over twice the error bound
  if (std::fabs(fraction - 0.5) <= margin) return false;
  whole += fraction > 0.5 ? 1 : 0;
  if (whole >= pow10_integer[n]) {  // carry into a new leading digit
    whole /= 10;
    ++exponent;
  }
  if (n <= 9) {
    spell_fixed(static_cast<std::uint32_t>(whole), n, out->digits);
  } else {
    spell_fixed(static_cast<std::uint64_t>(whole), n, out->digits);
  }
  out->count = n;
  out->exponent = exponent;
  return true;
}

}  // namespace

int cvtas_s_to_a(std::uint32_t bits, int n, digit_string* out) {
  if (n < 1 || n > max_digits) return 6;
  const std::uint32_t biased = (bits >> 23) & 0xFFu;
  const std::uint32_t fraction = bits & 0x7FFFFFu;
  out->negative = (bits >> 31) != 0;
  out->exponent = 0;

  if (biased == 0xFFu) {
    if (fraction == 0) {
      out->cls = value_class::infinity;
      set_text(out, "Infinity", 8);
    } else {
      out->cls = value_class::nan;
      set_text(out, "NaN", 3);
    }
    return 0;
  }
  if (biased == 0 && fraction == 0) {
    out->cls = value_class::zero;
    for (int i = 0; i < n; ++i) out->digits[i] = '0';
    out->count = n;
    return 0;
  }

  out->cls = value_class::finite;
  // Subnormals have no hidden bit and the exponent of the smallest normal.
  const std::uint32_t m = biased == 0 ? fraction : (fraction | 0x800000u);
  const int q = biased == 0 ? -149 : static_cast<int>(biased) - 150;
  if (n <= max_fast_digits) {
    const double x = static_cast<double>(std::bit_cast<float>(bits & 0x7FFFFFFFu));
    if (fast_digits(x, n, out)) return 0;
  }
  out->exponent = detail::exact_decimal_digits(m, q, n, out->digits);
  out->count = n;
  return 0;
}

}  // namespace fmtio
