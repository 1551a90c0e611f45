// Exponent field output: a single-precision value into exactly w columns,
// and the digit generator under it (value to correctly rounded decimal
// digits and exponent, ties to even), kept apart from the field layout.
// Pure functions; no state, no allocation, no C library formatting.
#pragma once

#include <cstdint>

namespace fmtio {

enum class value_class : std::uint8_t { finite, zero, infinity, nan };

// The digit generator's result: the value is about 0.D1D2...DN x 10^exponent.
struct digit_string {
  value_class cls;
  bool negative;
  int exponent;     // decimal exponent X of the first digit
  int count;        // N, the number of digits in `digits`
  char digits[40];  // ASCII digits; for infinity "Infinity", for NaN "NaN"
};

// N significant digits (1 to 39) of the exact value of the single whose bits
// are given, rounded to nearest with ties to even; a carry into a new
// leading digit raises the exponent. Returns 0, or 6 when n is out of range.
int cvtas_s_to_a(std::uint32_t bits, int n, digit_string* out);

inline constexpr int cvt_status_overflow = 2;
inline constexpr int cvt_status_nan = 10;
inline constexpr int cvt_status_infinity = 12;

// The exponent field (letter E) of w columns with d digits after the point
// under scale factor k; e exponent digits asked for (0: not given); flags as
// for the integer field (cvt_flag_plus). Status 0 written, 2 overflow
// (asterisks), 10 NaN written, 12 infinity written. This program uses only
// k = 1, e = 0, flags 0; other scale factors and exponent widths need not be
// supported beyond returning 2 with asterisks.
int cvt_ieee_s_to_text_ex(std::uint32_t bits, int w, int k, int d, int e, std::uint32_t flags,
                          char* dest);

}  // namespace fmtio
