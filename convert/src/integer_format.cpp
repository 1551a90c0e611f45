// The integer field: a signed 32-bit value as at least m decimal digits,
// right-justified in w columns after blanks, with a minus sign for a
// negative value and a plus sign only on request. A value that does not fit
// fills the field with asterisks. The value 0 has no digits of its own, so
// with m = 0 it leaves the field blank.
#include "convert/integer_format.h"

namespace convert {

field_status format_integer_field(std::int32_t value, std::int32_t w, std::int32_t m,
                                  std::uint32_t flags, char* dest) {
  if ((flags & ~plus_sign_flag) != 0) return field_status::bad_flags;
  if (w < 0 || m < 0) return field_status::bad_size;
  if (w == 0) return field_status::written;

  // Unsigned negation gives 2147483648 for the most negative value too.
  const bool negative = value < 0;
  std::uint32_t magnitude =
      negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  char reversed[10];
  int count = 0;
  for (; magnitude != 0; magnitude /= 10) reversed[count++] = static_cast<char>('0' + magnitude % 10);

  const bool sign = negative || (flags & plus_sign_flag) != 0;
  const std::int64_t digits = m > count ? m : count;
  const std::int64_t length = digits + (sign ? 1 : 0);
  if (length > w) {
    for (std::int32_t i = 0; i < w; ++i) dest[i] = '*';
    return field_status::overflow;
  }

  char* p = dest;
  for (std::int64_t i = length; i < w; ++i) *p++ = ' ';
  if (sign) *p++ = negative ? '-' : '+';
  for (std::int64_t i = count; i < digits; ++i) *p++ = '0';
  while (count > 0) *p++ = reversed[--count];
  return field_status::written;
}

}  // namespace convert
