// Exponent field input: text of a real field to an IEEE single, bit for bit
// as the legacy scanner makes it (the double-precision steps fix the result;
// this is deliberately not a correctly rounded parser). Pure functions over
// (pointer, length, k, d, options); no state, no allocation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fmtio/cvt_text_to_int.h"  // cvt_blanks_ignored

namespace fmtio {

// The scanner proper. Stores its value in *result whatever the outcome and
// returns 0 for success, non-zero for invalid text or overflow.
int cvtas_a_to_s(const char* text, std::size_t length, int k, unsigned d, std::uint32_t options,
                 float* result);

// Length 0 gives +0.0 and success without scanning; otherwise cvtas_a_to_s.
// Returns 0 for success and 1 for failure; *result is always stored.
int cvt_text_to_ieee_s(const char* text, std::size_t length, int k, unsigned d,
                       std::uint32_t options, float* result);

}  // namespace fmtio
