// Integer field input: text of a numeric field to a signed 32-bit integer.
// Pure functions over (pointer, length, options); no state, no allocation.
// Status 0 success, 3 an invalid character, 8 a value out of range; on any
// failure the result is 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fmtio {

// Scanner options. Blanks inside a numeric field are ignored (the only mode
// the units of this program use).
inline constexpr std::uint32_t cvt_blanks_ignored = 1u;

inline constexpr int cvt_status_ok = 0;
inline constexpr int cvt_status_invalid = 3;
inline constexpr int cvt_status_range = 8;

// The digit string in radix 10 (blanks ignored where the options say so).
int cvt_text_to_unsigned64(const char* text, std::size_t length, std::uint32_t options,
                           std::uint64_t* result);
// Leading blanks, an optional sign, then the digit string; signed 64-bit range.
int cvt_text_to_integer64(const char* text, std::size_t length, std::uint32_t options,
                          std::int64_t* result);
// The same, limited to -2147483648 .. 2147483647.
int cvt_text_to_integer(const char* text, std::size_t length, std::uint32_t options,
                        std::int32_t* result);

}  // namespace fmtio
