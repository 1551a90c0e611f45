// Powers of ten for the conversions: the double nearest to 10^e for every
// exponent the real scanner's scaling step and the digit generator's fast
// path can meet directly, plus the two small factors used for the two-step
// scaling of the tiniest values, and the powers of ten that an integer
// holds exactly. Written as hexadecimal floating literals so that every
// compiler on every platform sees the very same bits; nothing here is
// computed at run time.
//
// How the rows were made: each value is 10^e as an exact rational number
// rounded once to the nearest double (ties to even), spelled by its exact
// hexadecimal form with trailing zero digits dropped. make_pow10_table.py
// beside this file prints the rows afresh and, with --check, compares them
// with the rows below; the unit tests compare every row with the C
// library's correctly rounded reading of "1e<e>".
//
// Reach: after the range checks the decimal exponent p of 0.D x 10^p lies in
// -45 .. 39, and the scaling exponent is e = p - kept with 1 <= kept <= 27
// kept digits, so e lies in -72 .. 38. Rows -46 .. 38 serve e directly; below
// -46 the value is scaled by 10^(e+66) then 10^-66 (e >= -66, so e+66 is
// 0 .. 19) or by 10^(e+85) then 10^-85 (e < -66, so e+85 is 13 .. 18), and
// those first factors come from the same rows. The digit generator scales
// a single by 10^(n-X) with n <= 14 digits and the decimal exponent X of its
// first digit, -44 .. 39, and compares it with the power of ten next above
// its binary exponent's estimate, at most 10^39: rows up to 58 serve both
// in one step.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace convert {

struct pow10_row {
  int exponent;
  double value;  // the double nearest to 10^exponent
};

inline constexpr int pow10_first = -46;
inline constexpr int pow10_last = 58;

inline constexpr pow10_row pow10_table[] = {
    {-46, 0x1.244ce242c5561p-153},
    {-45, 0x1.6d601ad376ab9p-150},
    {-44, 0x1.c8b8218854567p-147},
    {-43, 0x1.1d7314f534b61p-143},
    {-42, 0x1.64cfda3281e39p-140},
    {-41, 0x1.be03d0bf225c7p-137},
    {-40, 0x1.16c262777579cp-133},
    {-39, 0x1.5c72fb1552d83p-130},
    {-38, 0x1.b38fb9daa78e4p-127},
    {-37, 0x1.1039d428a8b8fp-123},
    {-36, 0x1.54484932d2e72p-120},
    {-35, 0x1.a95a5b7f87a0fp-117},
    {-34, 0x1.09d8792fb4c49p-113},
    {-33, 0x1.4c4e977ba1f5cp-110},
    {-32, 0x1.9f623d5a8a733p-107},
    {-31, 0x1.039d66589688p-103},
    {-30, 0x1.4484bfeebc2ap-100},
    {-29, 0x1.95a5efea6b347p-97},
    {-28, 0x1.fb0f6be506019p-94},
    {-27, 0x1.3ce9a36f23c1p-90},
    {-26, 0x1.8c240c4aecb14p-87},
    {-25, 0x1.ef2d0f5da7dd9p-84},
    {-24, 0x1.357c299a88ea7p-80},
    {-23, 0x1.82db34012b251p-77},
    {-22, 0x1.e392010175ee6p-74},
    {-21, 0x1.2e3b40a0e9b4fp-70},
    {-20, 0x1.79ca10c924223p-67},
    {-19, 0x1.d83c94fb6d2acp-64},
    {-18, 0x1.2725dd1d243acp-60},
    {-17, 0x1.70ef54646d497p-57},
    {-16, 0x1.cd2b297d889bcp-54},
    {-15, 0x1.203af9ee75616p-50},
    {-14, 0x1.6849b86a12b9bp-47},
    {-13, 0x1.c25c268497682p-44},
    {-12, 0x1.19799812dea11p-40},
    {-11, 0x1.5fd7fe1796495p-37},
    {-10, 0x1.b7cdfd9d7bdbbp-34},
    {-9, 0x1.12e0be826d695p-30},
    {-8, 0x1.5798ee2308c3ap-27},
    {-7, 0x1.ad7f29abcaf48p-24},
    {-6, 0x1.0c6f7a0b5ed8dp-20},
    {-5, 0x1.4f8b588e368f1p-17},
    {-4, 0x1.a36e2eb1c432dp-14},
    {-3, 0x1.0624dd2f1a9fcp-10},
    {-2, 0x1.47ae147ae147bp-7},
    {-1, 0x1.999999999999ap-4},
    {0, 0x1p+0},
    {1, 0x1.4p+3},
    {2, 0x1.9p+6},
    {3, 0x1.f4p+9},
    {4, 0x1.388p+13},
    {5, 0x1.86ap+16},
    {6, 0x1.e848p+19},
    {7, 0x1.312dp+23},
    {8, 0x1.7d784p+26},
    {9, 0x1.dcd65p+29},
    {10, 0x1.2a05f2p+33},
    {11, 0x1.74876e8p+36},
    {12, 0x1.d1a94a2p+39},
    {13, 0x1.2309ce54p+43},
    {14, 0x1.6bcc41e9p+46},
    {15, 0x1.c6bf52634p+49},
    {16, 0x1.1c37937e08p+53},
    {17, 0x1.6345785d8ap+56},
    {18, 0x1.bc16d674ec8p+59},
    {19, 0x1.158e460913dp+63},
    {20, 0x1.5af1d78b58c4p+66},
    {21, 0x1.b1ae4d6e2ef5p+69},
    {22, 0x1.0f0cf064dd592p+73},
    {23, 0x1.52d02c7e14af6p+76},
    {24, 0x1.a784379d99db4p+79},
    {25, 0x1.08b2a2c280291p+83},
    {26, 0x1.4adf4b7320335p+86},
    {27, 0x1.9d971e4fe8402p+89},
    {28, 0x1.027e72f1f1281p+93},
    {29, 0x1.431e0fae6d721p+96},
    {30, 0x1.93e5939a08ceap+99},
    {31, 0x1.f8def8808b024p+102},
    {32, 0x1.3b8b5b5056e17p+106},
    {33, 0x1.8a6e32246c99cp+109},
    {34, 0x1.ed09bead87c03p+112},
    {35, 0x1.3426172c74d82p+116},
    {36, 0x1.812f9cf7920e3p+119},
    {37, 0x1.e17b84357691bp+122},
    {38, 0x1.2ced32a16a1b1p+126},
    {39, 0x1.78287f49c4a1dp+129},
    {40, 0x1.d6329f1c35ca5p+132},
    {41, 0x1.25dfa371a19e7p+136},
    {42, 0x1.6f578c4e0a061p+139},
    {43, 0x1.cb2d6f618c879p+142},
    {44, 0x1.1efc659cf7d4cp+146},
    {45, 0x1.66bb7f0435c9ep+149},
    {46, 0x1.c06a5ec5433c6p+152},
    {47, 0x1.18427b3b4a05cp+156},
    {48, 0x1.5e531a0a1c873p+159},
    {49, 0x1.b5e7e08ca3a8fp+162},
    {50, 0x1.11b0ec57e649ap+166},
    {51, 0x1.561d276ddfdcp+169},
    {52, 0x1.aba4714957d3p+172},
    {53, 0x1.0b46c6cdd6e3ep+176},
    {54, 0x1.4e1878814c9cep+179},
    {55, 0x1.a19e96a19fc41p+182},
    {56, 0x1.05031e2503da9p+186},
    {57, 0x1.4643e5ae44d13p+189},
    {58, 0x1.97d4df19d6057p+192},
};

// Second factors of the two-step scaling below 10^-46.
inline constexpr pow10_row pow10_minus66 = {-66, 0x1.af5bf109550f2p-220};
inline constexpr pow10_row pow10_minus85 = {-85, 0x1.8ddbcc7f40ba6p-283};

constexpr bool pow10_rows_contiguous() {
  int expected = pow10_first;
  for (const pow10_row& row : pow10_table) {
    if (row.exponent != expected++) return false;
  }
  return expected == pow10_last + 1;
}
static_assert(pow10_rows_contiguous(), "one row per exponent, in order");

// The values alone, side by side, so that a lookup is one scaled load.
inline constexpr auto pow10_values = [] {
  std::array<double, std::size(pow10_table)> values{};
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = pow10_table[i].value;
  return values;
}();

// The double nearest to 10^e, pow10_first <= e <= pow10_last.
constexpr double pow10_nearest(std::ptrdiff_t e) { return pow10_values[e - pow10_first]; }

// 10^0 .. 10^15 as integers: the carry test of the digit generator, the
// joining of digit groups in the real scanner and the count of the digits
// of a mantissa below 2^50.
inline constexpr int pow10_integer_last = 15;
inline constexpr std::uint64_t pow10_integer[pow10_integer_last + 1] = {
    1,           10,           100,           1000,           10000,
    100000,      1000000,      10000000,      100000000,      1000000000,
    10000000000, 100000000000, 1000000000000, 10000000000000, 100000000000000,
    1000000000000000,
};

}  // namespace convert
