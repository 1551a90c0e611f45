// Fuzz target for the exponent field scanner. The first byte picks the
// scale factor, the digits after the point and the blank mode; the rest is
// the field. What must hold: the result stored whatever the outcome, the
// same bits for the same text, the entry point agreeing with the scanner
// proper, and, in the mode the data file is read in, the blanks of a
// numeric field being ignored wherever they stand (the words Inf, Infinity
// and NaN take no blanks, so fields with other letters are left out).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "convert/real_scan.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

std::uint32_t bits_of(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int k = static_cast<int>(data[0] & 7) - 3;  // -3 .. 4
  const unsigned d = (data[0] >> 3) & 15;           // 0 .. 15
  const std::uint32_t options = (data[0] & 0x80) != 0 ? 0u : convert::ignore_blanks;
  // A copy of exactly the field's length, so that any read past it shows.
  std::vector<char> field(data + 1, data + size);
  const char* text = field.data();
  const std::size_t n = field.size();

  // Two different sentinels: a result that is not stored shows as a
  // difference between the two scans.
  float a = 1.5f, b = -2.5f;
  using convert::scan_status;
  const scan_status sa = convert::scan_real_field(text, n, k, d, options, &a);
  const scan_status sb = convert::scan_real_field(text, n, k, d, options, &b);
  check(sa == scan_status::ok || sa == scan_status::failed);
  check(sa == sb && bits_of(a) == bits_of(b));
  if (n == 0) {
    check(sa == scan_status::ok && bits_of(a) == 0);
  } else {
    float c = 7.0f;
    const scan_status sc = convert::scan_real_general(text, n, k, d, options, &c);
    check(sc == sa && bits_of(c) == bits_of(a));
  }

  // Blanks are ignored: the field without them reads the same, except that
  // an all-blank field is an empty one.
  if (options == convert::ignore_blanks) {
    std::vector<char> packed;
    bool numeric = true;
    for (char ch : field) {
      if (ch == ' ') continue;
      numeric = numeric && ch != '\0' && std::strchr("0123456789+-.EeDdQq", ch) != nullptr;
      packed.push_back(ch);
    }
    // An exponent letter that ends the text opens no exponent part, but one
    // followed by blanks does (an empty exponent, 0): packing would change it.
    if (!numeric || (!packed.empty() && std::strchr("EeDdQq", packed.back()) != nullptr)) return 0;
    if (!packed.empty() && packed.size() != field.size()) {
      float p = 3.0f;
      const scan_status sp =
          convert::scan_real_field(packed.data(), packed.size(), k, d, options, &p);
      check(sp == sa && bits_of(p) == bits_of(a));
    }
  }
  return 0;
}
