// The digit generator's fast path, shared inline by the generator itself
// (decimal_digits) and by the exponent field, which takes the digits as an
// integer and spells them straight into its columns. Digit generation only:
// a value in, N correctly rounded significant digits and the decimal
// exponent out; where they go is the caller's business.
//
// The single is taken as a double exactly, from its bits, and scaling it by
// the tabulated 10^(N-X) gives v, whose N-digit rounding is the integer
// nearest to v. The table entries and the products are each rounded once
// (three roundings at most), so v is off by less than 3 x 2^-53 v; only when v lies within
// 2^-50 v of a halfway point n + 0.5 can the error decide the rounding, and
// then the fast path declines and the exact expansion settles it. Exact ties
// always land there.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "pow10_table.h"

namespace convert::detail {

// Beyond this the double has too little room below the point.
inline constexpr int max_fast_digits = 14;
static_assert(max_fast_digits <= pow10_integer_last);

// The value of a single's magnitude bits (finite, not zero) as a double:
// every single is a normal double, so this is exact. A normal single is
// widened in hardware, which no floating-point mode changes; a subnormal is
// made from its bits, not widened, because a mode that takes subnormal
// operands as zero would turn it into 0, whose exponent lies far outside
// the table.
inline double single_magnitude_as_double(std::uint32_t magnitude_bits) {
  if ((magnitude_bits >> 23) != 0) return static_cast<double>(std::bit_cast<float>(magnitude_bits));
  // A subnormal: the leading one moves up to the hidden bit's place.
  std::uint64_t fraction = magnitude_bits;
  const int shift = std::countl_zero(fraction) - 40;
  fraction = (fraction << shift) & 0x7FFFFFu;
  const int exponent = -126 - shift;
  return std::bit_cast<double>((static_cast<std::uint64_t>(exponent + 1023) << 52) | (fraction << 29));
}

// x * 10^power with the tabulated powers. The table ends at 10^38; the
// larger powers that tiny values need (up to 10^58) are taken as
// 10^(power-38), at most 10^20 and so held exactly, and then 10^38: one
// rounding more.
inline double scaled_by_pow10(double x, int power) {
  if (power <= pow10_last) return x * pow10_nearest(power);
  return x * pow10_nearest(power - pow10_last) * pow10_nearest(pow10_last);
}

// n (1 to max_fast_digits) digits of the positive finite x as the integer
// *whole (below 10^n), with the decimal exponent X of the first digit (the
// value is about 0.D1...Dn x 10^X); false, with nothing stored, when v is
// too close to a halfway point.
//
// X comes first. With e2 the binary exponent of the leading bit,
// floor(e2 * log10 2) is floor(log10 x) or one less; 78913 / 2^18 is log10 2
// close enough for that floor to be exact over the range of a single. Of
// the two scaled candidates the lower one reaching 10^n says that x reached
// the next power of ten (no single reaches 10^39). Where x lies within
// rounding of that power the choice may fall either way; both give the same
// digits, because the scaled value then sits next to 10^n or 10^(n-1) and
// the carry rule joins the two.
inline bool fast_decimal_digits(double x, int n, std::uint64_t* whole_out, int* exponent_out) {
  // x is a normal double even for a subnormal single: e2 is its exponent.
  const int e2 = static_cast<int>(std::bit_cast<std::uint64_t>(x) >> 52) - 1023;
  const int below = (e2 * 78913) >> 18;  // arithmetic shift: floor for e2 < 0
  // Both candidates are scaled; the comparison only selects one of them.
  const double lower = scaled_by_pow10(x, n - below - 1);
  const double upper = scaled_by_pow10(x, n - below - 2);
  const double limit = static_cast<double>(pow10_integer[n]);  // exact
  const bool above = lower >= limit;
  int exponent = below + 1 + (above ? 1 : 0);
  const double v = above ? upper : lower;

  // v is below 10^14, under 2^52: adding and taking away 2^52 leaves the
  // nearest integer, and the distance to it is exact. v is near a halfway
  // point when that distance is near 0.5; under a rounding mode other than
  // to nearest the distance can pass 0.5, and the value is declined too.
  const double nearest = (v + 0x1p52) - 0x1p52;
  const double distance = std::fabs(v - nearest);
  const double margin = v * 0x1p-50;  // over twice the error bound
  if (0.5 - distance <= margin) return false;
  auto whole = static_cast<std::uint64_t>(static_cast<std::int64_t>(nearest));
  if (whole >= pow10_integer[n]) {  // carry into a new leading digit
    whole /= 10;
    ++exponent;
  }
  *whole_out = whole;
  *exponent_out = exponent;
  return true;
}

}  // namespace convert::detail
