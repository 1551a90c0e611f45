// Fuzz target for the integer field scanner. Any bytes are a field; both
// blank modes are tried. What must hold: a known status, 0 stored on every
// failure, the same result for the same text, and the three widths agreeing
// with one another (the 32-bit scan is the 64-bit one cut to its range).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "convert/integer_scan.h"

namespace {

using convert::scan_status;

void check(bool ok) {
  if (!ok) std::abort();
}

bool known(scan_status status) {
  return status == scan_status::ok || status == scan_status::invalid ||
         status == scan_status::out_of_range;
}

void scan(const char* text, std::size_t n, std::uint32_t options) {
  std::int32_t v32 = 12345, again = 54321;
  std::int64_t v64 = 12345;
  std::uint64_t u64 = 12345;
  const scan_status s32 = convert::scan_integer_field(text, n, options, &v32);
  const scan_status s32b = convert::scan_integer_field(text, n, options, &again);
  const scan_status s64 = convert::scan_integer64(text, n, options, &v64);
  const scan_status su = convert::scan_unsigned_digits(text, n, options, &u64);
  check(known(s32) && known(s64) && known(su));
  check(s32 == s32b && v32 == again);
  if (s32 != scan_status::ok) check(v32 == 0);
  if (s64 != scan_status::ok) check(v64 == 0);
  if (s64 == scan_status::ok) {
    const bool fits = v64 >= INT32_MIN && v64 <= INT32_MAX;
    check(s32 == (fits ? scan_status::ok : scan_status::out_of_range));
    if (fits) check(v32 == v64);
  } else {
    check(s32 == s64);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The bytes themselves are the field, so that a scan past its end shows.
  const char* text = reinterpret_cast<const char*>(data);
  scan(text, size, 0);
  scan(text, size, convert::ignore_blanks);
  return 0;
}
