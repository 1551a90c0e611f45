// The value rule of a real field, in one place. Every reader of field text
// (the general scan, the plain path and the common field) only decodes the
// text into a decoded_real: the sign, the significant digits as M, where the
// point stood or that there was none, and the exponent or that there was
// none. real_value then gives the value: without a point the last d digits
// are the fraction, without an exponent the scale factor k divides by 10^k;
// then the range checks on the decimal exponent of the value, and the fixed
// double-precision steps of real_scan_steps.h. It is inline so that a
// reader whose layout bounds the exponent (the common field) has the checks
// that cannot trigger folded away by the compiler, not skipped by hand.
#pragma once

#include <bit>
#include <cstdint>

#include "pow10_table.h"
#include "real_scan_steps.h"

namespace convert {

// How the text gave its exponent: not at all (the scale factor then
// divides), written, or with more digits than any value can use (the sign
// alone then decides between overflow and a zero).
enum class exponent_form : std::uint8_t { none, written, too_long };

inline constexpr std::int64_t no_point = -1;

// The scaling exponent e = decade - kept that passes the range checks lies
// in these bounds (kept is 1 to max_kept_digits); every factor it needs must
// be a row of the table, the tiniest through the two-step scaling.
inline constexpr int min_scale = real_steps::min_decade - real_steps::max_kept_digits;
inline constexpr int max_scale = real_steps::max_decade - 1;
static_assert(max_scale <= pow10_last);
static_assert(pow10_first - 1 - pow10_minus66.exponent <= pow10_last);
static_assert(pow10_minus66.exponent - 1 - pow10_minus85.exponent <= pow10_last);
static_assert(min_scale - pow10_minus85.exponent >= pow10_first);

struct decoded_real {
  bool negative;              // a minus sign before the mantissa
  bool significant;           // a digit other than 0 in the mantissa
  double significand;         // M: the kept significant digits as an integer
  int kept;                   // the digits in M
  std::int64_t dropped;       // significant digits beyond the kept ones, only counted
  std::int64_t digits;        // every mantissa digit, leading zeros included
  std::int64_t after_point;   // digits after the point; no_point without a point
  exponent_form form;
  std::int64_t exponent;      // the written exponent; for too_long only its sign counts
};

// The digits of m (below 2^50), 0 for 0: the bit width gives the digits
// or one less (1233 / 4096 is a little above log10 2), and one comparison
// with a power of ten decides.
inline int decimal_width(std::uint64_t m) {
  const int estimate = (std::bit_width(m) * 1233) >> 12;
  return estimate + (m >= pow10_integer[estimate] ? 1 : 0);
}

[[gnu::always_inline]] inline scan_status real_value(const decoded_real& f, int k, unsigned d,
                                                     float* result) {
  using namespace real_steps;
  // No significant digit: a zero, negative only for a minus sign before at
  // least one digit ('-0' but not '-').
  if (!f.significant) return zero(result, f.negative && f.digits > 0);
  if (f.form == exponent_form::too_long) {
    return f.exponent < 0 ? zero(result, f.negative) : overflow(result, f.negative);
  }
  const std::int64_t fraction = f.after_point != no_point ? f.after_point : std::int64_t{d};
  const std::int64_t decimal_exponent =
      f.form == exponent_form::written ? f.exponent : -static_cast<std::int64_t>(k);
  // The value is M x 10^e, e = E - f + dropped digits, and so 0.D x
  // 10^decade with D its significant digits.
  const std::int64_t e = decimal_exponent - fraction + f.dropped;
  const std::int64_t decade = e + f.kept;
  if (decade > max_decade) return overflow(result, f.negative);
  if (decade < min_decade) return zero(result, f.negative);
  const double x = scale(f.significand, static_cast<int>(e));
  // From 10^-37 to below 10^38 the product is a normal single however it
  // rounds: the narrowing's thresholds need not be asked.
  if (decade >= -36 && decade <= 38) return narrow_normal(x, f.negative, result);
  return narrow(x, f.negative, result);
}

}  // namespace convert
