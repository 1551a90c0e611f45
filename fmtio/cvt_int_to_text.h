// Integer field output: a signed 32-bit integer into exactly w columns.
// Pure function; the text goes into dest[0..w-1] and nowhere else.
#pragma once

#include <cstdint>

namespace fmtio {

inline constexpr std::uint32_t cvt_flag_plus = 16u;  // write a plus sign

// Status 0 written, 2 field overflow (w asterisks), 4 flags out of range
// (nothing written), 6 w or m negative (nothing written). w = 0 writes
// nothing and returns 0.
int cvt_integer_to_text(std::int32_t value, std::int32_t w, std::int32_t m, std::uint32_t flags,
                        char* dest);

}  // namespace fmtio
