// The digit generator: a single-precision value to its class, sign, decimal
// exponent and N correctly rounded significant digits (ties to even). Pure
// function; where the digits go is the caller's business.
#pragma once

#include <cstdint>

namespace convert {

enum class value_class : std::uint8_t { finite, zero, infinity, nan };

// The digit generator's result: the value is about 0.D1D2...DN x 10^exponent.
struct digit_string {
  value_class cls;
  bool negative;
  int exponent;     // decimal exponent X of the first digit
  int count;        // N, the number of digits in `digits`
  char digits[40];  // ASCII digits; for infinity "Infinity", for NaN "NaN"
};

inline constexpr int max_generated_digits = 39;

// N significant digits (1 to max_generated_digits) of the exact value of the
// single whose bits are given, rounded to nearest with ties to even; a carry
// into a new leading digit raises the exponent. False, with nothing stored,
// when n is out of range.
bool decimal_digits(std::uint32_t bits, int n, digit_string* out);

}  // namespace convert
