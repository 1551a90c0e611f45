// The option bits and statuses of the numeric conversions, in one place:
// what the scanners of field text and the writers of output fields take as
// options and report back. The numeric values are those the conversions
// have always reported; callers compare with the names only.
#pragma once

#include <cstdint>

namespace convert {

// Scanner option: blanks inside a numeric field are ignored (the only mode
// the units of this program use); without it a blank among the digits is an
// invalid character.
inline constexpr std::uint32_t ignore_blanks = 1u;

// Output flag: write a plus sign before a value that is not negative.
inline constexpr std::uint32_t plus_sign_flag = 16u;

// What a scan of field text reports. The integer scanner reports ok,
// invalid or out_of_range; the real scanner only ok or failed (invalid text
// or overflow).
enum class scan_status : int { ok = 0, failed = 1, invalid = 3, out_of_range = 8 };

// What an output field conversion reports. The integer field gives written,
// overflow, bad_flags or bad_size; the exponent field written, overflow,
// nan_written or infinity_written. Only overflow (the field is w asterisks)
// is a failure for the caller.
enum class field_status : int {
  written = 0,
  overflow = 2,          // the field holds w asterisks
  bad_flags = 4,         // flags out of range; nothing written
  bad_size = 6,          // w or m negative; nothing written
  nan_written = 10,
  infinity_written = 12,
};

}  // namespace convert
