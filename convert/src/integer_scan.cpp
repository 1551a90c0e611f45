// Integer field input. Owns the three layers of the integer scan: the radix-10
// digit string on an unsigned 64-bit accumulator, the sign and the signed
// 64-bit range on top of it, and the 32-bit range of an integer item on top of
// that. Leading blanks are skipped, blank and empty texts read as 0, a sign
// alone reads as 0, and blanks among the digits are ignored when the options
// say so; every other byte (a tab included) is invalid. Pure functions: they
// read only the text given, write only the result, and set it to 0 on failure.
#include "convert/integer_scan.h"

#include <cstdint>

namespace convert {

namespace {

const char* skip_blanks(const char* p, const char* end) {
  while (p < end && *p == ' ') ++p;
  return p;
}

}  // namespace

scan_status scan_unsigned_digits(const char* text, std::size_t length, std::uint32_t options,
                                 std::uint64_t* result) {
  const bool blanks_ignored = (options & ignore_blanks) != 0;
  const char* const end = text + length;
  std::uint64_t value = 0;
  bool too_large = false;
  for (const char* p = text; p < end; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - static_cast<unsigned>('0');
    if (digit < 10) {
      // Once too large, keep scanning: a bad byte further on still makes the
      // text invalid rather than merely out of range.
      if (!too_large) {
        if (value > (UINT64_MAX - digit) / 10) {
          too_large = true;
        } else {
          value = value * 10 + digit;
        }
      }
    } else if (!(blanks_ignored && *p == ' ')) {
      *result = 0;
      return scan_status::invalid;
    }
  }
  if (too_large) {
    *result = 0;
    return scan_status::out_of_range;
  }
  *result = value;
  return scan_status::ok;
}

scan_status scan_integer64(const char* text, std::size_t length, std::uint32_t options,
                           std::int64_t* result) {
  const char* const end = text + length;
  // Leading blanks go; a leading tab is not a blank and is left for the
  // digit scan to reject.
  const char* p = skip_blanks(text, end);
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    p = skip_blanks(p + 1, end);
  }
  // Empty text, blank text and a sign alone all read as 0: the digit scan of
  // an empty rest yields 0.
  std::uint64_t magnitude = 0;
  const scan_status status =
      scan_unsigned_digits(p, static_cast<std::size_t>(end - p), options, &magnitude);
  if (status != scan_status::ok) {
    *result = 0;
    return status;
  }
  constexpr std::uint64_t largest_positive = static_cast<std::uint64_t>(INT64_MAX);
  if (magnitude > largest_positive + (negative ? 1u : 0u)) {
    *result = 0;
    return scan_status::out_of_range;
  }
  // Negate in unsigned arithmetic so that -2^63 needs no signed overflow.
  *result = static_cast<std::int64_t>(negative ? 0u - magnitude : magnitude);
  return scan_status::ok;
}

scan_status scan_integer_field(const char* text, std::size_t length, std::uint32_t options,
                               std::int32_t* result) {
  std::int64_t wide = 0;
  const scan_status status = scan_integer64(text, length, options, &wide);
  if (status != scan_status::ok) {
    *result = 0;
    return status;
  }
  if (wide < INT32_MIN || wide > INT32_MAX) {
    *result = 0;
    return scan_status::out_of_range;
  }
  *result = static_cast<std::int32_t>(wide);
  return scan_status::ok;
}

}  // namespace convert
