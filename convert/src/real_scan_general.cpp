// The general real scan. Owns the scan of any exponent-field text into an
// IEEE single: the syntax (leading blanks, sign, mantissa, exponent part
// with or without its letter, the words Inf, Infinity and NaN), the value
// rule (up to 27 significant digits in three groups of nine, the implied
// fraction d and the scale factor k) and the range checks; the fixed
// double-precision steps that then fix the bits of the result (the product
// with a tabulated power of ten and the narrowing) are those of
// real_scan_steps.h. The steps are followed exactly; this is not a
// correctly rounded parser. One pass over the text, no copies, no
// allocation.
#include <cstddef>
#include <cstdint>

#include "convert/real_scan.h"
#include "real_scan_steps.h"

namespace convert {

namespace {

using namespace real_steps;

// The NaN that the word NaN reads as, whatever sign stands before it: sign
// set, quiet bit set, rest of the fraction clear.
constexpr std::uint32_t nan_bits = 0xFFC00000u;

// Exponent parts longer than this (after leading zeros) overflow or vanish.
constexpr int max_exponent_digits = 4;
// The scaling exponent e = p - kept lies in min_scale .. max_scale; every
// factor it needs must be a row of the table.
constexpr int min_scale = min_decade - max_kept_digits;
constexpr int max_scale = max_decade - 1;
static_assert(max_scale <= pow10_last);
static_assert(pow10_first - 1 - pow10_minus66.exponent <= pow10_last);
static_assert(pow10_minus66.exponent - 1 - pow10_minus85.exponent <= pow10_last);
static_assert(min_scale - pow10_minus85.exponent >= pow10_first);

// Characters left over: invalid, and the value is +0.0.
scan_status invalid(float* result) { return store(result, 0u, scan_status::failed); }

// True when [p, end) begins with word (lower case) in any mix of cases.
bool starts_with_word(const unsigned char* p, const unsigned char* end, const char* word) {
  for (; *word != '\0'; ++p, ++word) {
    if (p == end || !is_letter(*p, *word)) return false;
  }
  return true;
}

// A special word fills the rest of the text from its first letter. "Inf" may
// go on only to "Infinity": an 'i' after "Inf" commits to the long word, so
// "Infin" is a broken word (+0.0) while "Inf " is an infinity with junk
// after it. Junk after a whole word keeps the special value but fails.
scan_status scan_special(const unsigned char* p, const unsigned char* end, bool negative,
                         float* result) {
  const auto rest = end - p;
  if (starts_with_word(p, end, "nan")) {
    return store(result, nan_bits, rest == 3 ? scan_status::ok : scan_status::failed);
  }
  if (!starts_with_word(p, end, "inf")) return invalid(result);
  std::ptrdiff_t word_length = 3;
  if (rest > 3 && is_letter(p[3], 'i')) {
    if (!starts_with_word(p, end, "infinity")) return invalid(result);
    word_length = 8;
  }
  return store(result, infinity_bits | sign_of(negative),
               rest == word_length ? scan_status::ok : scan_status::failed);
}

}  // namespace

scan_status scan_real_general(const char* text, std::size_t length, int k, unsigned d,
                              std::uint32_t options, float* result) {
  const bool blanks_ignored = (options & ignore_blanks) != 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* const end = p + length;

  // Start: blanks and the control bytes tab .. carriage return, then a sign.
  while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }

  // Mantissa. Leading zeros are not significant; of the significant digits
  // the first 27 are kept in groups of nine and the rest only counted.
  std::uint32_t filling = 0;  // the group being filled
  int filled = 0;             // its digits; 0 until the first significant one
  std::uint32_t full[2] = {0, 0};
  int full_groups = 0;
  std::int64_t dropped = 0;
  std::int64_t digits = 0;            // every mantissa digit, leading zeros too
  std::int64_t digits_at_point = -1;  // -1: no point
  bool has_exponent = false;
  for (; p < end; ++p) {
    const unsigned c = *p;
    const unsigned digit = c - '0';
    if (digit < 10) {
      ++digits;
      if (filled == 0 && digit == 0) continue;
      if (filled < digits_per_group) {
        filling = filling * 10 + digit;
        ++filled;
      } else if (full_groups < 2) {
        full[full_groups++] = filling;
        filling = digit;
        filled = 1;
      } else {
        ++dropped;
      }
      continue;
    }
    if (c == ' ' && blanks_ignored) continue;
    if (c == '.') {
      if (digits_at_point >= 0) return invalid(result);
      digits_at_point = digits;
      continue;
    }
    if (is_exponent_letter(c)) {
      // A letter that ends the text opens no exponent part.
      ++p;
      has_exponent = p < end;
      break;
    }
    if (c == '+' || c == '-') {
      // A bare sign after the mantissa starts the exponent: '1.0+6'.
      has_exponent = true;
      break;
    }
    if (digits == 0 && digits_at_point < 0 && (is_letter(c, 'i') || is_letter(c, 'n'))) {
      return scan_special(p, end, negative, result);
    }
    return invalid(result);
  }

  // Exponent part: blanks, one sign before the first digit, digits.
  int exponent = 0;
  int exponent_digits = 0;  // after leading zeros, counted up to one too many
  bool exponent_negative = false;
  bool sign_allowed = true;
  if (has_exponent) {
    for (; p < end; ++p) {
      const unsigned c = *p;
      const unsigned digit = c - '0';
      if (digit < 10) {
        sign_allowed = false;
        if ((exponent_digits > 0 || digit != 0) && exponent_digits <= max_exponent_digits) {
          exponent = exponent * 10 + static_cast<int>(digit);
          ++exponent_digits;
        }
        continue;
      }
      if (c == ' ' && blanks_ignored) continue;
      if ((c == '+' || c == '-') && sign_allowed) {
        sign_allowed = false;
        exponent_negative = c == '-';
        continue;
      }
      return invalid(result);
    }
  }

  // No significant digit: a zero, negative only for a minus sign before at
  // least one digit ('-0' but not '-').
  if (filled == 0) return zero(result, negative && digits > 0);

  // Without a point the last d digits are the fraction; without an exponent
  // the scale factor divides by 10^k.
  const int kept = full_groups * digits_per_group + filled;
  const std::int64_t fraction =
      digits_at_point >= 0 ? digits - digits_at_point : static_cast<std::int64_t>(d);
  std::int64_t decimal_exponent = -static_cast<std::int64_t>(k);
  if (has_exponent) {
    if (exponent_digits > max_exponent_digits) {
      return exponent_negative ? zero(result, negative) : overflow(result, negative);
    }
    decimal_exponent = exponent_negative ? -exponent : exponent;
  }
  const std::int64_t decade = decimal_exponent - fraction + kept + dropped;
  if (decade > max_decade) return overflow(result, negative);
  if (decade < min_decade) return zero(result, negative);

  // M in double: the first group; then a full second group that is not the
  // last; then the last group scaled by its own digit count. Each product and
  // each sum rounds to double on its own.
  double m = filling;
  if (full_groups == 1) {
    const double shifted = full[0] * pow10_nearest(filled);
    m = shifted + filling;
  } else if (full_groups == 2) {
    const double shifted = full[0] * pow10_nearest(digits_per_group);
    const double two_groups = shifted + full[1];
    const double shifted_last = two_groups * pow10_nearest(filled);
    m = shifted_last + filling;
  }

  // e = E - f + dropped digits = decade - kept.
  const int e = static_cast<int>(decade - kept);
  return narrow(scale(m, e), negative, result);
}

}  // namespace convert
