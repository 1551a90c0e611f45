// Exact decimal digits of a single-precision value, the digit generator's
// slow path: the stored number m * 2^q is expanded in multi-word integer
// arithmetic to every one of its decimal digits and then rounded to the
// number of significant digits asked for, halfway cases to the even digit.
// Pure function; the work stays in fixed buffers on the stack.
#pragma once

#include <cstdint>

namespace convert::detail {

// Writes n (1 to 39) ASCII digits of m * 2^q (0 < m < 2^24, -149 <= q <= 104)
// to digits[0..n-1], rounded to nearest with ties to even, and returns the
// decimal exponent X of the first digit: the value is about 0.D1...Dn x 10^X.
// A carry out of the first digit yields 1 followed by zeros and raises X.
int exact_decimal_digits(std::uint32_t m, int q, int n, char* digits);

}  // namespace convert::detail
