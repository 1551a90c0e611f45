// Integer field input: text of a numeric field to a signed 32-bit integer.
// Pure functions over (pointer, length, options); no state, no allocation.
// On any failure the result is 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "convert/status.h"

namespace convert {

// The digit string in radix 10 (blanks ignored where the options say so).
scan_status scan_unsigned_digits(const char* text, std::size_t length, std::uint32_t options,
                                 std::uint64_t* result);
// Leading blanks, an optional sign, then the digit string; signed 64-bit range.
scan_status scan_integer64(const char* text, std::size_t length, std::uint32_t options,
                           std::int64_t* result);
// The same, limited to -2147483648 .. 2147483647: an integer item.
scan_status scan_integer_field(const char* text, std::size_t length, std::uint32_t options,
                               std::int32_t* result);

}  // namespace convert
