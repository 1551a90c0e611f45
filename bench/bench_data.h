// Benchmark data: seeded samples of single-precision values and the 11-column
// field texts a data file holds for them, each text also in the C library's
// own syntax, NUL-terminated, so that both sides of a comparison get input
// ready to use and the same numbers. Made once before timing starts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

// Every sample has this many entries (a power of two, so a benchmark can
// cycle through it with a mask) and fits the first-level caches twice over.
inline constexpr std::size_t sample_size = 4096;

std::vector<std::uint32_t> random_bit_patterns(std::uint32_t seed);
// Magnitudes log-uniform in [low, high); one value in eight negative.
std::vector<float> log_uniform_values(double low, double high, std::uint32_t seed);

struct field_text {
  std::array<char, 11> field;  // as the record holds it, not terminated
  std::array<char, 16> c_text; // the same number for strtof/strtol, NUL-terminated
};

// ' 1.234567+6': the sign stands for the exponent letter, no leading zeros
// in the exponent, as many mantissa digits as the 11 columns hold.
std::vector<field_text> bare_sign_fields(const std::vector<float>& values);
// ' 2.5000E+00': the output form of the program itself.
std::vector<field_text> letter_fields(const std::vector<float>& values);
// '   123.4567': fixed point, seven significant digits where they fit.
std::vector<field_text> fixed_point_fields(const std::vector<float>& values);
// '        150': integers right-justified, log-uniform up to a million.
std::vector<field_text> integer_fields(std::uint32_t seed);

}  // namespace bench
