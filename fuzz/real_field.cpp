// Fuzz target for the exponent field output. Four bytes are the bits of a
// single, then the width, the digits after the point and the scale factor.
// What must hold: exactly w bytes written (the field sits in a buffer of
// exactly w bytes), only bytes of the field's alphabet, asterisks over the
// whole field on overflow, the same text for the same value, and in the
// program's own field (w 11, d 4, k 1) the digits of the digit generator.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "convert/decimal_digits.h"
#include "convert/exponent_format.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool allowed(char ch) {
  return std::strchr(" +-.0123456789E*InfinityaN", ch) != nullptr && ch != '\0';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::uint32_t bits;
  std::memcpy(&bits, data, 4);
  // Without further bytes: the program's own field.
  const int w = size > 4 ? data[4] % 48 : 11;
  const int d = size > 5 ? data[5] % 42 : 4;
  const int k = size > 6 ? static_cast<int>(data[6] % 5) - 1 : 1;

  std::vector<char> a(static_cast<std::size_t>(w)), b(static_cast<std::size_t>(w));
  using convert::field_status;
  const field_status sa = convert::format_exponent_field(bits, w, k, d, 0, 0, a.data());
  const field_status sb = convert::format_exponent_field(bits, w, k, d, 0, 0, b.data());
  check(sa == sb && a == b);
  check(sa == field_status::written || sa == field_status::overflow ||
        sa == field_status::nan_written || sa == field_status::infinity_written);
  for (char ch : a) check(allowed(ch));
  if (sa == field_status::overflow)
    for (char ch : a) check(ch == '*');

  if (w == 11 && d == 4 && k == 1 && sa == field_status::written && (bits & 0x7FFFFFFFu) != 0) {
    // " d.ddddE+xx" or "-d.ddddE+xx": the five digits are the generator's.
    convert::digit_string ds;
    check(convert::decimal_digits(bits, 5, &ds) && ds.count == 5);
    check(a[0] == ' ' || a[0] == '-');
    check(a[1] == ds.digits[0] && a[2] == '.');
    check(std::memcmp(&a[3], ds.digits + 1, 4) == 0);
    check(a[7] == 'E' && (a[8] == '+' || a[8] == '-'));
  }
  return 0;
}
