// Exponent field input: text of a real field to an IEEE single, bit for bit
// as the legacy scanner makes it (the double-precision steps fix the result;
// this is deliberately not a correctly rounded parser). Pure functions over
// (pointer, length, k, d, options); no state, no allocation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "convert/status.h"

namespace convert {

// The field as an input statement scans it: length 0 gives +0.0 and ok
// without scanning; the common 11-column field is read at once, a plain
// field takes the short path; every other text the general scan. Reports ok or failed; *result is
// always stored.
scan_status scan_real_field(const char* text, std::size_t length, int k, unsigned d,
                            std::uint32_t options, float* result);

// The general scan of any text, the scanner proper. Stores its value in
// *result whatever the outcome and reports ok or failed (invalid text or
// overflow).
scan_status scan_real_general(const char* text, std::size_t length, int k, unsigned d,
                              std::uint32_t options, float* result);

}  // namespace convert
