// The general real scan. Owns the syntax of any exponent-field text: leading
// blanks, sign, mantissa, exponent part with or without its letter, the
// words Inf, Infinity and NaN; and the keeping of the digits (up to 27
// significant digits in three groups of nine, the rest only counted). It
// decodes the text into the one decoded form, whose value real_value.h
// gives with the rule and the range checks that every reader shares. One
// pass over the text, no copies, no allocation.
#include <cstddef>
#include <cstdint>

#include "convert/real_scan.h"
#include "real_scan_steps.h"
#include "real_value.h"

namespace convert {

namespace {

using namespace real_steps;

// The NaN that the word NaN reads as, whatever sign stands before it: sign
// set, quiet bit set, rest of the fraction clear.
constexpr std::uint32_t nan_bits = 0xFFC00000u;

// Exponent parts longer than this (after leading zeros) overflow or vanish.
constexpr int max_exponent_digits = 4;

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

// The significant digits as they are kept: the first 27 in groups of nine,
// the rest only counted.
struct digit_groups {
  std::uint32_t filling = 0;  // the group being filled
  int filled = 0;             // its digits; 0 until the first significant one
  std::uint32_t full[2] = {0, 0};
  int full_groups = 0;
  std::int64_t dropped = 0;

  void add(unsigned digit) {
    if (filled == 0 && digit == 0) return;  // leading zeros are not significant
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
  }

  int kept() const { return full_groups * digits_per_group + filled; }

  // M in double: the first group; then a full second group that is not the
  // last; then the last group scaled by its own digit count. Each product
  // and each sum rounds to double on its own.
  double significand() const {
    if (full_groups == 1) {
      const double shifted = full[0] * pow10_nearest(filled);
      return shifted + filling;
    }
    if (full_groups == 2) {
      const double shifted = full[0] * pow10_nearest(digits_per_group);
      const double two_groups = shifted + full[1];
      const double shifted_last = two_groups * pow10_nearest(filled);
      return shifted_last + filling;
    }
    return filling;
  }
};

// Where the mantissa ended: at the end of the text, before an exponent
// part, at the first letter of a special word, or at a character that makes
// the text invalid.
enum class mantissa_end : std::uint8_t { text_end, exponent, special, invalid };

// The mantissa from p: digits, blanks where ignored, one point. Leaves p at
// the first byte after it (past an exponent letter).
mantissa_end scan_mantissa(const unsigned char*& p, const unsigned char* end, bool blanks_ignored,
                           digit_groups* groups, decoded_real* out) {
  for (; p < end; ++p) {
    const unsigned c = *p;
    const unsigned digit = c - '0';
    if (digit < 10) {
      ++out->digits;
      groups->add(digit);
      continue;
    }
    if (c == ' ' && blanks_ignored) continue;
    if (c == '.') {
      if (out->after_point != no_point) return mantissa_end::invalid;
      out->after_point = out->digits;  // the digits before it, for now
      continue;
    }
    if (is_exponent_letter(c)) {
      // A letter that ends the text opens no exponent part.
      ++p;
      return p < end ? mantissa_end::exponent : mantissa_end::text_end;
    }
    // A bare sign after the mantissa starts the exponent: '1.0+6'.
    if (is_sign(c)) return mantissa_end::exponent;
    if (out->digits == 0 && out->after_point == no_point &&
        (is_letter(c, 'i') || is_letter(c, 'n'))) {
      return mantissa_end::special;
    }
    return mantissa_end::invalid;
  }
  return mantissa_end::text_end;
}

// The exponent part from p to the end: blanks, one sign before the first
// digit, digits. False for anything else.
bool scan_exponent(const unsigned char* p, const unsigned char* end, bool blanks_ignored,
                   decoded_real* out) {
  int exponent = 0;
  int exponent_digits = 0;  // after leading zeros, counted up to one too many
  bool negative = false;
  bool sign_allowed = true;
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
    if (is_sign(c) && sign_allowed) {
      sign_allowed = false;
      negative = c == '-';
      continue;
    }
    return false;
  }
  out->form = exponent_digits > max_exponent_digits ? exponent_form::too_long
                                                    : exponent_form::written;
  // A too long part keeps only its sign: -1 or +1.
  if (out->form == exponent_form::too_long) exponent = 1;
  out->exponent = negative ? -exponent : exponent;
  return true;
}

}  // namespace

scan_status scan_real_general(const char* text, std::size_t length, int k, unsigned d,
                              std::uint32_t options, float* result) {
  const bool blanks_ignored = (options & ignore_blanks) != 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* const end = p + length;

  // Start: blanks and the control bytes tab .. carriage return, then a sign.
  while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
  decoded_real decoded{};
  decoded.after_point = no_point;
  decoded.form = exponent_form::none;
  if (p < end && is_sign(*p)) {
    decoded.negative = *p == '-';
    ++p;
  }

  digit_groups groups;
  switch (scan_mantissa(p, end, blanks_ignored, &groups, &decoded)) {
    case mantissa_end::invalid:
      return invalid(result);
    case mantissa_end::special:
      return scan_special(p, end, decoded.negative, result);
    case mantissa_end::exponent:
      if (!scan_exponent(p, end, blanks_ignored, &decoded)) return invalid(result);
      break;
    case mantissa_end::text_end:
      break;
  }
  if (decoded.after_point != no_point) decoded.after_point = decoded.digits - decoded.after_point;
  decoded.significant = groups.filled != 0;
  decoded.significand = groups.significand();
  decoded.kept = groups.kept();
  decoded.dropped = groups.dropped;
  return real_value(decoded, k, d, result);
}

}  // namespace convert
