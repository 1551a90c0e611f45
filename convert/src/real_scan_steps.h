// The steps that every reader of real field text shares: the bounds of the
// decimal range, the product M x P(e) with the tabulated powers of ten, the
// narrowing of the double to single precision, the results it stores, and
// the letters of an exponent part. The value rule that applies them is
// real_value.h. Each double
// operation here rounds once, to double: no wider intermediates, no fused
// multiply-add, no relaxed math. The checks below stop a build with wider
// intermediates or fast-math; fused multiply-add is kept out by the build,
// which compiles every file of the project with -ffp-contract=off after any
// flags of its own (a processor with fused multiply-add, ARM64 or x86-64
// with -mfma, would otherwise fuse the group step of M and move results
// next to a midpoint to the next single), and for clang also by the pragma
// below. The unit tests pin such results, and the test command runs them
// in a build with -mfma.
#pragma once

#include <bit>
#include <cfloat>
#include <cstdint>

#include "pow10_table.h"
#include "convert/status.h"

static_assert(FLT_EVAL_METHOD == 0, "the real scanner needs double arithmetic evaluated in double");
#if defined(__FAST_MATH__) || defined(_M_FP_FAST)
#error "the real scanner must not be built with fast-math: its results depend on IEEE rounding"
#endif
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

namespace convert::real_steps {

inline constexpr std::uint32_t sign_bit = 0x80000000u;
inline constexpr std::uint32_t infinity_bits = 0x7F800000u;

inline constexpr int digits_per_group = 9;
inline constexpr int max_kept_digits = 3 * digits_per_group;
// Bounds on p, the decimal exponent of the value written as 0.D x 10^p.
inline constexpr int max_decade = 39;
inline constexpr int min_decade = -45;

// Narrowing thresholds on the magnitude x.
inline constexpr double overflow_threshold = 0x1.ffffffp+127;  // (2 - 2^-24) x 2^127
inline constexpr double normal_threshold = 0x1.ffffffp-127;    // (1 - 2^-25) x 2^-126
inline constexpr double zero_threshold = 0x1p-150;
inline constexpr double subnormal_units = 0x1p+149;  // 1 / (smallest subnormal)

inline scan_status store(float* result, std::uint32_t bits, scan_status status) {
  *result = std::bit_cast<float>(bits);
  return status;
}

inline std::uint32_t sign_of(bool negative) { return negative ? sign_bit : 0u; }

inline scan_status zero(float* result, bool negative) {
  return store(result, sign_of(negative), scan_status::ok);
}

inline scan_status overflow(float* result, bool negative) {
  return store(result, infinity_bits | sign_of(negative), scan_status::failed);
}

// ASCII letter c matches the lower-case letter lower in either case.
inline bool is_letter(unsigned c, char lower) {
  return (c | 0x20u) == static_cast<unsigned char>(lower);
}

inline bool is_exponent_letter(unsigned c) {
  return is_letter(c, 'e') || is_letter(c, 'd') || is_letter(c, 'q');
}

inline bool is_sign(unsigned c) { return c == '+' || c == '-'; }

// x = M x P(e), rounded to double. P(e) is the tabulated double nearest to
// 10^e; below the table it is itself a rounded product of two rows, and M
// is multiplied by that product.
inline double scale(double m, int e) {
  double factor;
  if (e >= pow10_first) {
    factor = pow10_nearest(e);
  } else if (e >= pow10_minus66.exponent) {
    factor = pow10_nearest(e - pow10_minus66.exponent) * pow10_minus66.value;
  } else {
    factor = pow10_nearest(e - pow10_minus85.exponent) * pow10_minus85.value;
  }
  return m * factor;
}

// The normal step alone, for a magnitude known to be zero or within the
// normal range: rounding a zero gives +0, which the sign then completes as
// the zero step does.
inline scan_status narrow_normal(double x, bool negative, float* result) {
  const float rounded = static_cast<float>(x);
  return store(result, std::bit_cast<std::uint32_t>(rounded) | sign_of(negative), scan_status::ok);
}

// Single precision from the magnitude x, then the sign. Normal results round
// to nearest with ties to even; subnormal ones count units of 2^-149 with
// halves rounded up, built from their bits so that no flush-to-zero mode can
// touch them.
inline scan_status narrow(double x, bool negative, float* result) {
  if (x >= overflow_threshold) return overflow(result, negative);
  if (x >= normal_threshold) return narrow_normal(x, negative, result);
  if (x <= zero_threshold) return zero(result, negative);
  const double units = x * subnormal_units;  // exact: a power-of-two scaling
  auto q = static_cast<std::uint32_t>(units);
  if (units - q >= 0.5) ++q;  // the difference is exact
  return store(result, q | sign_of(negative), scan_status::ok);
}

}  // namespace convert::real_steps
