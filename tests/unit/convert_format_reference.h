// The reference for the 11-column exponent field with 4 digits after the
// point: the C library's %11.4E of the single widened to double (exact and
// ties-to-even), with the words this field uses for NaN and the infinities
// and the unsigned zero. Shared by the unit tests and the exhaustive check.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace format_reference {

inline std::string exponent_field_11_4(std::uint32_t bits) {
  const float f = std::bit_cast<float>(bits);
  if (std::isnan(f)) return " NaN       ";
  if (std::isinf(f)) return f < 0 ? " -Infinity " : " Infinity  ";
  if (f == 0.0f) return " 0.0000E+00";
  char text[32];
  std::snprintf(text, sizeof text, "%11.4E", static_cast<double>(f));
  return text;
}

}  // namespace format_reference
