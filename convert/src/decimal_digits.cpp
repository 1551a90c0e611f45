// The digit generator: a single-precision value to its class, sign, decimal
// exponent and N correctly rounded significant digits (ties to even).
//
// Nearly every value is settled by double-precision multiplication, the
// fast path of fast_digits.h; when it declines (the scaled value lies too
// close to a halfway point, exact ties included) the exact expansion of the
// stored number (exact_digits) settles it. Beyond 14 digits the double has
// too little room below the point, so such requests go to the exact
// expansion directly.
#include "convert/decimal_digits.h"

#include <cstdint>

#include "digit_pairs.h"
#include "exact_digits.h"
#include "fast_digits.h"

namespace convert {
namespace {

void set_text(digit_string* out, const char* text, int length) {
  for (int i = 0; i < length; ++i) out->digits[i] = text[i];
  out->count = length;
}

// Writes the n decimal digits of value (below 10^n), leading zeros included,
// two at a time.
template <typename Unsigned>
void spell_fixed(Unsigned value, int n, char* digits) {
  int i = n;
  for (; i >= 2; i -= 2) {
    const auto pair = static_cast<unsigned>(value % 100);
    value /= 100;
    detail::put_digit_pair(digits + i - 2, pair);
  }
  if (i == 1) digits[0] = static_cast<char>('0' + value);
}

// The fast path; false when the scaled value is too close to a halfway point.
bool fast_digits(double x, int n, digit_string* out) {
  std::uint64_t whole = 0;
  std::ptrdiff_t exponent = 0;
  if (!detail::fast_decimal_digits(x, n, &whole, &exponent)) return false;
  if (n <= 9) {
    spell_fixed(static_cast<std::uint32_t>(whole), n, out->digits);
  } else {
    spell_fixed(whole, n, out->digits);
  }
  out->count = n;
  out->exponent = static_cast<int>(exponent);
  return true;
}

}  // namespace

bool decimal_digits(std::uint32_t bits, int n, digit_string* out) {
  if (n < 1 || n > max_generated_digits) return false;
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
    return true;
  }
  if (biased == 0 && fraction == 0) {
    out->cls = value_class::zero;
    for (int i = 0; i < n; ++i) out->digits[i] = '0';
    out->count = n;
    return true;
  }

  out->cls = value_class::finite;
  // Subnormals have no hidden bit and the exponent of the smallest normal.
  const std::uint32_t m = biased == 0 ? fraction : (fraction | 0x800000u);
  const int q = biased == 0 ? -149 : static_cast<int>(biased) - 150;
  if (n <= detail::max_fast_digits) {
    const double x = detail::single_magnitude_as_double(bits & 0x7FFFFFFFu);
    if (fast_digits(x, n, out)) return true;
  }
  out->exponent = detail::exact_decimal_digits(m, q, n, out->digits);
  out->count = n;
  return true;
}

}  // namespace convert
