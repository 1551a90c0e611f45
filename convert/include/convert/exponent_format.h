// Exponent field output: a single-precision value into exactly w columns.
// Pure function; no state, no allocation, no C library formatting. The
// digits come from the digit generator (decimal_digits.h).
#pragma once

#include <cstdint>

#include "convert/status.h"

namespace convert {

// The exponent field (letter E) of w columns with d digits after the point
// under scale factor k; e exponent digits asked for (0: not given); flags as
// for the integer field (plus_sign_flag). Reports written, overflow
// (asterisks), nan_written or infinity_written. This program uses only
// k = 1, e = 0, flags 0; other scale factors and exponent widths need not be
// supported beyond overflow with asterisks.
field_status format_exponent_field(std::uint32_t bits, int w, int k, int d, int e,
                                   std::uint32_t flags, char* dest);

}  // namespace convert
