// The entry point of a real field: what an input statement calls for every
// exponent-field item. The field of the data files' own 11-column layout
// comes first, recognised by one test of two overlapping words and read at
// once; every other field goes to the plain path and, behind it, the
// general scan (real_scan_plain.cpp). Every path only decodes the text; the
// value is real_value's (real_value.h), so the bits are the same whichever
// path reads it.
#include <cstddef>
#include <cstdint>

#include "convert/real_scan.h"
#include "real_scan_plain.h"
#include "real_scan_steps.h"
#include "real_value.h"
#include "text_words.h"

namespace convert {

namespace {

using namespace real_steps;
using namespace text_words;

// The columns of the common field: the width every table of a data file
// is written in.
constexpr std::size_t common_width = 11;

// The common field, ` 1.234567+6`: a blank or a sign, one digit, the point,
// six digits, a bare sign and one exponent digit: M is its seven digits
// (below 10^7, exact in a double), six of them after the point, and the
// exponent (0 to 9, signed) is written. The layout bounds the decimal
// exponent of the value to -15 .. 10, so the range checks of real_value
// fold away here. The two words overlap: bytes 0 to 7 and 3 to 10. The
// eight digits (byte 1, bytes 3 to 8, and the exponent digit, byte 10) are
// gathered into one word, the exponent digit in its lowest byte, and tested
// at once. Returns false, having stored nothing, for any other layout.
[[gnu::always_inline]] inline bool scan_common(const unsigned char* p, float* result,
                                             scan_status* status) {
  const std::uint64_t head = load8(p);
  const std::uint64_t tail = load8(p + 3);
  const std::uint64_t v = digit_values((tail << 16) | (head & 0xFF00u) | (tail >> 56));
  // The three other bytes side by side: the lead (byte 0), the exponent's
  // sign (byte 9) and the point (byte 2). '-' is '+' plus 2, so a layout is
  // valid when it less its smallest valid value leaves at most bit 1 of
  // each sign's byte: one subtraction and one mask test for each form, a
  // blank lead or a signed one.
  const auto layout = static_cast<std::uint32_t>((head & 0x00FF00FFu) | ((tail >> 40) & 0xFF00u));
  const bool blank_lead = ((layout - 0x2E2B20u) & ~0x0200u) == 0;
  const bool signed_lead = ((layout - 0x2E2B2Bu) & ~0x0202u) == 0;
  if (!(blank_lead || signed_lead) || non_digits(v) != 0) return false;
  const std::uint32_t m = digits_value(v & ~std::uint64_t{0xFF});
  // The digit value is below 10: its low four bits are all of it, which
  // tells the compiler the exponent's bounds.
  const auto magnitude = static_cast<std::int64_t>(v & 0x0F);
  decoded_real decoded{};
  // Of ' ', '+' and '-' only '-' has bit 2 set: in the lead's byte and in
  // the exponent sign's.
  decoded.negative = (layout & 0x0004u) != 0;
  decoded.significant = m != 0;
  decoded.significand = static_cast<double>(m);
  decoded.kept = decimal_width(m);
  decoded.digits = 7;
  decoded.after_point = 6;
  decoded.form = exponent_form::written;
  decoded.exponent = (layout & 0x0400u) != 0 ? -magnitude : magnitude;
  // The common field has no blanks among its digits and a written exponent:
  // k and d play no part.
  *status = real_value(decoded, 0, 0, result);
  return true;
}

}  // namespace

scan_status scan_real_field(const char* text, std::size_t length, int k, unsigned d,
                            std::uint32_t options, float* result) {
  scan_status status = scan_status::ok;
  if (length == common_width &&
      scan_common(reinterpret_cast<const unsigned char*>(text), result, &status)) {
    return status;
  }
  return scan_other_field(text, length, k, d, options, result);
}

}  // namespace convert
