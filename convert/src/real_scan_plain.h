// The real scan of every field but the common one: the plain path first,
// the general scan for whatever the plain path does not take. The entry
// point of a real field (real_field_scan.cpp) calls it when the common
// field's test fails.
#pragma once

#include <cstddef>
#include <cstdint>

#include "convert/status.h"

namespace convert {

// Kept out of line, so that the common field's path does not carry the
// registers and the frame of the plain one. Length 0 gives +0.0 and ok;
// *result is always stored.
[[gnu::noinline]] scan_status scan_other_field(const char* text, std::size_t length, int k,
                                               unsigned d, std::uint32_t options, float* result);

}  // namespace convert
