// Integer field output: a signed 32-bit integer into exactly w columns.
// Pure function; the text goes into dest[0..w-1] and nowhere else.
#pragma once

#include <cstdint>

#include "convert/status.h"

namespace convert {

// At least m digits of value, right-justified in w columns; plus_sign_flag
// is the only flag. w = 0 writes nothing and reports written; bad_flags and
// bad_size write nothing; overflow leaves w asterisks.
field_status format_integer_field(std::int32_t value, std::int32_t w, std::int32_t m,
                                  std::uint32_t flags, char* dest);

}  // namespace convert
