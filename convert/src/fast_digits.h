// The digit generator's fast path, shared inline by the generator itself
// (decimal_digits) and by the exponent field, which takes the digits as an
// integer and spells them straight into its columns. Digit generation only:
// a value in, N correctly rounded significant digits and the decimal
// exponent out; where they go is the caller's business.
//
// The single is taken as a double exactly, from its bits, and scaling it by
// the tabulated 10^(N-X) gives v, whose N-digit rounding is the integer
// nearest to v. The table entry and the product are each rounded once, so
// v is off by less than 2 x 2^-53 v; only when v lies within 10^N x 2^-50
// of a halfway point n + 0.5 can the error decide the rounding, and then the
// fast path declines and the exact expansion settles it. Exact ties always
// land there.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "pow10_table.h"

namespace convert::detail {

// Beyond this the double has too little room below the point.
inline constexpr int max_fast_digits = 14;
static_assert(max_fast_digits <= pow10_integer_last);
// The first digit of a single stands at X = -44 (2^-149) to 39; the tenth
// power next above its floor and the scaling 10^(n-X) must be rows.
static_assert(-44 >= pow10_first && max_fast_digits + 44 <= pow10_last && 39 <= pow10_last);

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

// n (1 to max_fast_digits) digits of the positive finite x as the integer
// *whole (below 10^n), with the decimal exponent X of the first digit (the
// value is about 0.D1...Dn x 10^X); false, with nothing stored, when v is
// too close to a halfway point.
//
// X comes first. With e2 the binary exponent of the leading bit,
// floor(e2 * log10 2) is floor(log10 x) or one less; 78913 / 2^18 is log10 2
// close enough for that floor to be exact over the range of a single. x
// reaching the tabulated 10^(floor + 1) says which. Where x lies within
// rounding of that power the choice may fall either way; both give the same
// digits, because the scaled value then sits next to 10^n or 10^(n-1) and
// the carry rule joins the two.
inline bool fast_decimal_digits(double x, int n, std::uint64_t* whole_out,
                                std::ptrdiff_t* exponent_out) {
  // x is a normal double even for a subnormal single: e2 is its exponent.
  // Worked in the width of an index, so that no widening comes between the
  // exponent and the table rows it picks, here or in the caller.
  const auto e2 = static_cast<std::ptrdiff_t>(std::bit_cast<std::uint64_t>(x) >> 52) - 1023;
  const std::ptrdiff_t below = (e2 * 78913) >> 18;  // arithmetic shift: floor for e2 < 0
  std::ptrdiff_t exponent = below + 1 + (x >= pow10_nearest(below + 1) ? 1 : 0);
  const double v = x * pow10_nearest(n - exponent);

  // v is below 10^14, under 2^52: adding and taking away 2^52 leaves the
  // nearest integer, and the distance to it is exact. v is near a halfway
  // point when that distance is within 10^n x 2^-50 (over twice the error
  // bound, as v < 10^n) of 0.5, a bound exact in a double and for constant
  // n a constant; under a rounding mode other than to nearest the distance
  // can pass 0.5, and the value is declined too.
  const double nearest = (v + 0x1p52) - 0x1p52;
  const double distance = std::fabs(v - nearest);
  if (distance >= 0.5 - static_cast<double>(pow10_integer[n]) * 0x1p-50) return false;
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
