// Numeric output conversion: the integer field, the exponent field and the
// digit generator under it, checked against worked examples and, over a
// deterministic sample of single-precision bit patterns, against the C
// library's exact %E conversion of the value widened to double.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "convert/decimal_digits.h"
#include "convert/exponent_format.h"
#include "convert/integer_format.h"
#include "unit/convert_format_reference.h"

namespace {

using convert::decimal_digits;
using convert::digit_string;
using convert::field_status;
using convert::format_exponent_field;
using convert::format_integer_field;
using convert::plus_sign_flag;

// A filled field comes back with one of three statuses: written for a number, nan_written or
// infinity_written for a word, so a caller can tell them apart without reading the text. The
// tables below expect stars with overflow, and untouched columns with bad_flags and bad_size.
constexpr field_status written = field_status::written;
constexpr field_status overflow = field_status::overflow;
constexpr field_status bad_flags = field_status::bad_flags;
constexpr field_status bad_size = field_status::bad_size;
constexpr field_status nan_written = field_status::nan_written;
constexpr field_status infinity_written = field_status::infinity_written;

// The guard fills the columns themselves as well as the bytes around them, so a refused call reads
// back as "####" while an overflowing one reads back as "****".
constexpr char guard = '#';

// The conversions take the pattern rather than the float, so the sign of -0.0 and the exact
// subnormal reach them unchanged.
std::uint32_t bits_of(float f) { return std::bit_cast<std::uint32_t>(f); }

// Runs a field conversion into a guarded buffer; the text is the w columns,
// and any write outside them shows up as a changed guard.
struct field_result {
  field_status status;
  std::string text;
  bool guards_intact;
};

// The callable receives the address of the first column and must return a field_status. The width
// must not be negative here, because it is cast to an unsigned size; the integer test clamps it
// before calling.
template <typename Convert>
field_result run_field(int w, Convert convert) {
  // Eight guard bytes go on each side: for w = 11 the buffer has 27 bytes, the columns are 8 to 18
  // and the guards 0 to 7 and 19 to 26. A stray write further out than eight bytes would not be
  // seen by this check.
  std::string buffer(static_cast<std::size_t>(w) + 16, guard);
  const field_status status = convert(buffer.data() + 8);
  bool intact = true;
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    if ((i < 8 || i >= 8 + static_cast<std::size_t>(w)) && buffer[i] != guard) intact = false;
  }
  return {status, buffer.substr(8, static_cast<std::size_t>(w)), intact};
}

// The order here is w, d, k, e, but format_exponent_field takes w, k, d, e; the call below swaps
// them. All are plain ints, so a mix-up would compile. The defaults give the 11-column field with
// 4 digits and k = 1.
field_result exponent_field(std::uint32_t bits, int w = 11, int d = 4, int k = 1, int e = 0,
                            std::uint32_t flags = 0) {
  return run_field(w,
                   [&](char* dest) { return format_exponent_field(bits, w, k, d, e, flags, dest); });
}

// ---------------------------------------------------------------- integer

struct integer_case {
  // The least number of digits is m: 5 with m = 3 in four columns gives " 005", and the sign is
  // counted on top, so -5 with m = 4 needs five columns and overflows. Zero with m = 0 has no
  // digits at all and leaves a blank field.
  std::int32_t value, w, m;
  std::uint32_t flags;
  const char* field;  // the w columns; guards (unwritten) where nothing is written
  field_status status;
};

TEST(IntegerFieldOutput, LaysOutDigitsSignsAndOverflow) {
  // The rows pair each limit with the value just past it: -999 fills four columns and -1000 needs
  // five; the smallest 32-bit value needs eleven and overflows in ten. A huge m must end as
  // overflow within the field, and a width of zero counts as written with nothing stored. A flag
  // bit other than plus_sign_flag refuses the call even when plus_sign_flag is set too.
  const integer_case cases[] = {
      {0, 4, 1, 0, "   0", written},
      {7, 4, 1, 0, "   7", written},
      {150, 4, 1, 0, " 150", written},
      {9999, 4, 1, 0, "9999", written},
      {10000, 4, 1, 0, "****", overflow},
      {-999, 4, 1, 0, "-999", written},
      {-1000, 4, 1, 0, "****", overflow},
      {-2147483647 - 1, 4, 1, 0, "****", overflow},
      {-2147483647 - 1, 11, 1, 0, "-2147483648", written},
      {-2147483647 - 1, 10, 1, 0, "**********", overflow},
      {2147483647, 10, 1, 0, "2147483647", written},
      {5, 4, 3, 0, " 005", written},
      {-5, 4, 3, 0, "-005", written},
      {-5, 4, 4, 0, "****", overflow},
      {12345, 6, 3, 0, " 12345", written},
      {0, 4, 0, 0, "    ", written},
      {7, 4, 1, plus_sign_flag, "  +7", written},
      {999, 4, 1, plus_sign_flag, "+999", written},
      {9999, 4, 1, plus_sign_flag, "****", overflow},
      {-7, 4, 1, plus_sign_flag, "  -7", written},
      {1, 3, 2147483647, 0, "***", overflow},
      {1, 0, 1, 0, "", written},
      {1, 4, 1, 1, "####", bad_flags},
      {1, 4, 1, plus_sign_flag | 1u, "####", bad_flags},
      {1, 4, 1, 0x80000000u, "####", bad_flags},
      {1, -1, 1, 0, "", bad_size},
      {1, 4, -1, 0, "####", bad_size},
  };
  for (const integer_case& c : cases) {
    // Only the buffer uses the clamped width. The conversion still gets the negative c.w, and must
    // answer bad_size without touching a byte; with w = 0 the whole buffer is guard, so any write
    // shows.
    const int w = c.w < 0 ? 0 : c.w;
    const field_result r = run_field(
        w, [&](char* dest) { return format_integer_field(c.value, c.w, c.m, c.flags, dest); });
    EXPECT_EQ(r.status, c.status) << c.value << " w=" << c.w << " m=" << c.m;
    EXPECT_EQ(r.text, c.field) << c.value << " w=" << c.w << " m=" << c.m;
    EXPECT_TRUE(r.guards_intact) << c.value << " w=" << c.w << " m=" << c.m;
  }
}

// --------------------------------------------------------- exponent field

struct exponent_case {
  // Patterns rather than floats let the rows name particular NaNs and subnormals directly.
  std::uint32_t bits;
  const char* field;
  field_status status;
};

TEST(ExponentFieldOutput, WorkedExamplesForWidth11With4Digits) {
  // Ties are decided on the exact value of the single and go to the even digit: 1234.25 lies
  // halfway between 1.2342E+03 and 1.2343E+03 and takes the 2, while 12345.5 goes up to
  // 1.2346E+04. A carry through all digits moves the exponent: 99999.5 becomes 1.0000E+05. The
  // single nearest 1.0E-40 is 71362 units of 2^-149, slightly less than 1.0E-40, hence 9.9999E-41.
  const exponent_case cases[] = {
      {bits_of(1.0f), " 1.0000E+00", written},
      {bits_of(1.0E6f), " 1.0000E+06", written},
      {bits_of(0.0f), " 0.0000E+00", written},
      {bits_of(-0.0f), " 0.0000E+00", written},
      {bits_of(-2.5E-3f), "-2.5000E-03", written},
      {bits_of(0.1f), " 1.0000E-01", written},
      {bits_of(1.0f / 3.0f), " 3.3333E-01", written},
      {bits_of(123456.789f), " 1.2346E+05", written},
      {bits_of(1234.25f), " 1.2342E+03", written},
      {bits_of(12344.5f), " 1.2344E+04", written},
      {bits_of(12345.5f), " 1.2346E+04", written},
      {bits_of(-12344.5f), "-1.2344E+04", written},
      {bits_of(99999.5f), " 1.0000E+05", written},
      {bits_of(9.99995f), " 1.0000E+01", written},
      {0x7F7FFFFFu, " 3.4028E+38", written},
      {0x00800000u, " 1.1755E-38", written},
      {0x007FFFFFu, " 1.1755E-38", written},
      {0x00000001u, " 1.4013E-45", written},
      {bits_of(1.0E-40f), " 9.9999E-41", written},
      {0x80000001u, "-1.4013E-45", written},
      {0xFF7FFFFFu, "-3.4028E+38", written},
      {0x7F800000u, " Infinity  ", infinity_written},
      {0xFF800000u, " -Infinity ", infinity_written},
      {0x7FC00000u, " NaN       ", nan_written},
      {0xFFC00000u, " NaN       ", nan_written},
      {0x7F800001u, " NaN       ", nan_written},
      {0xFFFFFFFFu, " NaN       ", nan_written},
  };
  for (const exponent_case& c : cases) {
    const field_result r = exponent_field(c.bits);
    EXPECT_EQ(r.text, c.field) << std::hex << c.bits;
    EXPECT_EQ(r.status, c.status) << std::hex << c.bits;
    EXPECT_TRUE(r.guards_intact) << std::hex << c.bits;
  }
}

struct layout_case {
  std::uint32_t bits;
  // Listed in the order of exponent_field's parameters, not of format_exponent_field's.
  int w, d, k, e;
  std::uint32_t flags;
  const char* field;
  field_status status;
};

TEST(ExponentFieldOutput, OtherWidthsDigitsAndFlags) {
  // Ten columns just hold 1.0000E+00, and a minus or a requested plus needs an eleventh; -0.0
  // still fits in ten because its sign is dropped. A k other than 1, a nonzero e, a negative d and
  // a width of zero all give overflow, not bad_size as in the integer field. Words keep one blank
  // ahead and are padded behind: NaN needs four columns and -Infinity ten, so nine columns get
  // stars although the word itself has nine letters and signs.
  const layout_case cases[] = {
      {bits_of(1.0f), 10, 4, 1, 0, 0, "1.0000E+00", written},
      {bits_of(-1.0f), 10, 4, 1, 0, 0, "**********", overflow},
      {bits_of(-1.0f), 11, 4, 1, 0, 0, "-1.0000E+00", written},
      {bits_of(0.0f), 10, 4, 1, 0, 0, "0.0000E+00", written},
      {bits_of(-0.0f), 10, 4, 1, 0, 0, "0.0000E+00", written},
      {bits_of(1.0f), 9, 4, 1, 0, 0, "*********", overflow},
      {bits_of(2.5f), 14, 4, 1, 0, 0, "    2.5000E+00", written},
      {bits_of(2.5f), 6, 0, 1, 0, 0, "2.E+00", written},
      {bits_of(3.5f), 6, 0, 1, 0, 0, "4.E+00", written},
      {bits_of(1.0f / 3.0f), 14, 7, 1, 0, 0, " 3.3333334E-01", written},
      {bits_of(1.0f), 12, 4, 1, 0, plus_sign_flag, " +1.0000E+00", written},
      {bits_of(0.0f), 11, 4, 1, 0, plus_sign_flag, "+0.0000E+00", written},
      {bits_of(-1.0f), 12, 4, 1, 0, plus_sign_flag, " -1.0000E+00", written},
      {bits_of(1.0f), 11, 4, 0, 0, 0, "***********", overflow},
      {bits_of(1.0f), 11, 4, 2, 0, 0, "***********", overflow},
      {bits_of(1.0f), 11, 4, 1, 2, 0, "***********", overflow},
      {bits_of(1.0f), 11, -1, 1, 0, 0, "***********", overflow},
      {bits_of(1.0f), 0, 4, 1, 0, 0, "", overflow},
      {0x7FC00000u, 4, 4, 1, 0, 0, " NaN", nan_written},
      {0x7FC00000u, 3, 4, 1, 0, 0, "***", overflow},
      {0x7F800000u, 9, 4, 1, 0, 0, " Infinity", infinity_written},
      {0xFF800000u, 9, 4, 1, 0, 0, "*********", overflow},
      {0xFF800000u, 12, 4, 1, 0, 0, " -Infinity  ", infinity_written},
  };
  for (const layout_case& c : cases) {
    const field_result r = exponent_field(c.bits, c.w, c.d, c.k, c.e, c.flags);
    // std::hex stays in force on the message stream, so std::dec is needed before the widths are
    // printed.
    EXPECT_EQ(r.text, c.field) << std::hex << c.bits << std::dec << " w=" << c.w << " d=" << c.d;
    EXPECT_EQ(r.status, c.status) << std::hex << c.bits << std::dec << " w=" << c.w;
    EXPECT_TRUE(r.guards_intact) << std::hex << c.bits << std::dec << " w=" << c.w;
  }
}

// --------------------------------------------------------- digit generator

std::string digits_of(const digit_string& ds) { return std::string(ds.digits, ds.count); }

struct digit_case {
  float value;
  int n;
  const char* digits;
  int exponent;
};

TEST(DigitGenerator, HalfwayAndCarryCases) {
  // A carry out of the top digit shortens nothing but raises the exponent: 9.5 to one digit is a
  // tie, 9 is odd, so it rounds up to 10, giving "1" with exponent 2 instead of 1. The 39-digit
  // row covers the largest count accepted, with zeros filled in after the exact value ends.
  const digit_case cases[] = {
      {0.5f, 1, "5", 0},           {2.5f, 1, "2", 1},          {3.5f, 1, "4", 1},
      {9.5f, 1, "1", 2},           {8.5f, 1, "8", 1},          {0.125f, 2, "12", 0},
      {0.375f, 2, "38", 0},        {99999.5f, 5, "10000", 6},  {99998.5f, 5, "99998", 5},
      {9.99995f, 5, "10000", 2},   {1.0f, 39, "100000000000000000000000000000000000000", 1},
      {16777216.0f, 8, "16777216", 8}, {16777216.0f, 7, "1677722", 8},
      {16777215.0f, 2, "17", 8},   {1.0E10f, 3, "100", 11},    {0.0625f, 2, "62", -1},
  };
  for (const digit_case& c : cases) {
    digit_string ds{};
    // An assertion that stops the test, because after a refusal the fields compared below would
    // not be results.
    ASSERT_TRUE(decimal_digits(bits_of(c.value), c.n, &ds));
    EXPECT_EQ(ds.cls, convert::value_class::finite);
    EXPECT_EQ(digits_of(ds), c.digits) << c.value << " n=" << c.n;
    EXPECT_EQ(ds.exponent, c.exponent) << c.value << " n=" << c.n;
  }
}

TEST(DigitGenerator, ClassesSignsAndDigitCountRange) {
  digit_string ds{};
  // The accepted digit counts run from 1 to 39; the values just outside are refused through the
  // return value.
  EXPECT_FALSE(decimal_digits(bits_of(1.0f), 0, &ds));
  EXPECT_FALSE(decimal_digits(bits_of(1.0f), 40, &ds));

  // For a word the requested count does not apply: five digits are asked for and all eight letters
  // of Infinity come back, with count set to match.
  ASSERT_TRUE(decimal_digits(0xFF800000u, 5, &ds));
  EXPECT_EQ(ds.cls, convert::value_class::infinity);
  EXPECT_TRUE(ds.negative);
  EXPECT_EQ(digits_of(ds), "Infinity");

  ASSERT_TRUE(decimal_digits(0xFFC00001u, 5, &ds));
  EXPECT_EQ(ds.cls, convert::value_class::nan);
  EXPECT_EQ(digits_of(ds), "NaN");

  // Zero gives as many zeros as digits requested, and its sign is kept in negative. The exponent
  // field prints -0.0 without a sign, so the sign reported here does not by itself put a minus in
  // the field.
  ASSERT_TRUE(decimal_digits(0x80000000u, 3, &ds));
  EXPECT_EQ(ds.cls, convert::value_class::zero);
  EXPECT_TRUE(ds.negative);
  EXPECT_EQ(digits_of(ds), "000");

  ASSERT_TRUE(decimal_digits(bits_of(-2.5f), 2, &ds));
  EXPECT_TRUE(ds.negative);
  EXPECT_EQ(digits_of(ds), "25");
}

// A host may hand the program a processor that takes subnormal operands as
// zero and flushes subnormal results (DAZ and FTZ on x86). The digits come
// from the bits whatever the mode: the same fields, nothing written outside.
TEST(ExponentFieldOutput, SubnormalsAreTheSameUnderAFlushToZeroMode) {
#if defined(__x86_64__) || defined(__SSE2__)
  struct row {
    std::uint32_t bits;
    const char* field;
    const char* digits;
  };
  const row rows[] = {
      {0x00000001u, " 1.4013E-45", "14013"}, {0x00000400u, " 1.4349E-42", "14349"},
      {0x00012345u, " 1.0449E-40", "10449"}, {0x007FFFFFu, " 1.1755E-38", "11755"},
      {0x80000003u, "-4.2039E-45", "42039"}, {0x00800000u, " 1.1755E-38", "11755"},
  };
  // The control register belongs to the thread and outlives this test, so its value is kept to be
  // put back.
  const unsigned saved = _mm_getcsr();
  // The first pass runs in the mode the test started with, the second with both flush bits added,
  // against the same expected rows.
  for (unsigned mode : {saved, saved | 0x8040u}) {  // 0x8040: FTZ and DAZ
    _mm_setcsr(mode);
    for (const row& r : rows) {
      const field_result f = exponent_field(r.bits);
      digit_string ds{};
      // Both conversions run before the mode is restored, so each is exercised under the mode of
      // this pass.
      const bool generated = decimal_digits(r.bits, 5, &ds);
      _mm_setcsr(saved);  // the checks themselves in the usual mode
      SCOPED_TRACE(::testing::Message() << std::hex << r.bits << " in mode " << mode);
      EXPECT_EQ(f.status, written);
      EXPECT_EQ(f.text, r.field);
      EXPECT_TRUE(f.guards_intact);
      EXPECT_TRUE(generated);
      EXPECT_EQ(digits_of(ds), r.digits);
      // Back to the mode under test for the next row; without this only the first row of each pass
      // would run in it.
      _mm_setcsr(mode);
    }
  }
  // The inner loop ends with the tested mode set again, so it must be undone here or later tests
  // on this thread would inherit it.
  _mm_setcsr(saved);
#else
  GTEST_SKIP() << "the flush-to-zero mode tested is that of x86";
#endif
}

// The C library's %.*E of the value widened to double, as digits and X.
void reference_digits(std::uint32_t bits, int n, std::string* digits, int* exponent) {
  char text[64];
  // %E prints one digit ahead of the point, hence a precision of n - 1, and fabs keeps a minus out
  // of the digits. The longest text, for n = 39, is 44 characters. Since digit_string puts the
  // point before the first digit, the printed exponent is raised by one: 2.5 with n = 1 prints
  // 2E+00 and gives "2" with exponent 1.
  std::snprintf(text, sizeof text, "%.*E", n - 1, std::fabs(static_cast<double>(std::bit_cast<float>(bits))));
  digits->clear();
  const char* p = text;
  for (; *p != 'E'; ++p) {
    if (*p != '.') digits->push_back(*p);
  }
  *exponent = std::atoi(p + 1) + 1;
}

TEST(DigitGenerator, EveryDigitCountMatchesTheCLibrary) {
  // A fixed seed makes the same patterns on every run, so a failure can be repeated.
  std::mt19937 random(20240611u);
  for (int i = 0; i < 40000; ++i) {
    std::uint32_t bits = random();
    // An exponent of all ones is an infinity or a NaN, which has letters rather than digits.
    if (((bits >> 23) & 0xFFu) == 0xFFu) continue;
    // The mask clears the eight exponent bits and keeps sign and fraction. It may leave a zero,
    // which the next line drops because it has a class of its own.
    if (i % 8 == 0) bits &= 0x807FFFFFu;  // a share of subnormals
    if ((bits & 0x7FFFFFFFu) == 0) continue;
    // The count cycles through 1 to 39. As 8 and 39 have no common factor, the masked patterns do
    // not stay tied to a few digit counts.
    const int n = 1 + i % 39;
    digit_string ds{};
    ASSERT_TRUE(decimal_digits(bits, n, &ds));
    std::string digits;
    int exponent = 0;
    reference_digits(bits, n, &digits, &exponent);
    ASSERT_EQ(digits_of(ds), digits) << std::hex << bits << std::dec << " n=" << n;
    ASSERT_EQ(ds.exponent, exponent) << std::hex << bits << std::dec << " n=" << n;
  }
}

// ------------------------------------------------ sample of the bit space

std::vector<std::uint32_t> sample_patterns() {
  std::vector<std::uint32_t> out;
  const auto both_signs = [&](std::uint32_t bits) {
    out.push_back(bits);
    out.push_back(bits | 0x80000000u);
  };
  // Zeros, specials and the extremes of every binade.
  for (std::uint32_t biased = 0; biased < 256; ++biased) {
    // The fractions are the ends and the middle of each binade. The biased exponent 0 yields the
    // zeros and subnormals, and 255 the infinities and several NaNs.
    for (std::uint32_t fraction : {0u, 1u, 2u, 0x400000u, 0x7FFFFEu, 0x7FFFFFu}) {
      both_signs(biased << 23 | fraction);
    }
  }
  // Around the subnormal boundary and the smallest subnormals.
  for (std::uint32_t bits = 0x007FFF00u; bits < 0x00800100u; ++bits) both_signs(bits);
  for (std::uint32_t bits = 1; bits < 0x1000u; ++bits) both_signs(bits);
  // Exact ties at five digits: k + 1/2 in [10^4, 10^5), k + 1/4 and k + 3/4
  // in [10^3, 10^4) (ten times them ends in .5), and so on down.
  for (int k = 10000; k < 100000; ++k) both_signs(bits_of(static_cast<float>(k) + 0.5f));
  // 1000.25 is 1.00025E+03, an exact tie at five digits. These sums need far fewer than 24 bits,
  // so the singles hold them exactly and the ties are real.
  for (int k = 1000; k < 10000; ++k) {
    out.push_back(bits_of(static_cast<float>(k) + 0.25f));
    out.push_back(bits_of(static_cast<float>(k) + 0.75f));
  }
  // One decimal place lower: 100.125 is 1.00125E+02, again halfway between two five-digit results.
  for (int k = 100; k < 1000; ++k) out.push_back(bits_of(static_cast<float>(k) + 0.125f));
  // Carries and X estimates: the neighbours of 9.99995 x 10^p and of 10^p.
  for (int p = -45; p <= 38; ++p) {
    for (const char* form : {"9.99995e%d", "1e%d", "9.9999e%d"}) {
      char text[32];
      std::snprintf(text, sizeof text, form, p);
      // At the top of the range strtof returns infinity for 9.99995e38, so the neighbours there
      // are the largest finite singles and NaNs.
      const std::uint32_t centre = bits_of(std::strtof(text, nullptr));
      for (std::uint32_t delta = 0; delta < 8; ++delta) {
        // Patterns from four below to three above the centre. Near the smallest subnormals the
        // unsigned subtraction wraps to patterns such as 0xFFFFFFFD, a NaN, which the field must
        // spell as well.
        both_signs(centre + delta - 4);
      }
    }
  }
  // Seeded random patterns over the whole space.
  std::mt19937 random(0x5EEDu);
  // Nothing is filtered out, so NaNs, infinities and repeats of earlier patterns may occur; users
  // of the sample must accept any 32 bits.
  for (int i = 0; i < 1000000; ++i) out.push_back(random());
  return out;
}

TEST(ExponentFieldOutput, SampleOfTheBitSpaceMatchesTheCLibrary) {
  int differences = 0;
  for (const std::uint32_t bits : sample_patterns()) {
    // Exactly the field, with no room for a terminator, so strings are built from it with an
    // explicit length.
    char field[11];
    format_exponent_field(bits, 11, 1, 4, 0, 0, field);
    const std::string expected = format_reference::exponent_field_11_4(bits);
    // The count rises only on a mismatch, since && evaluates it last, and keeps rising after ten
    // messages, so the final check reports the full number without flooding the log.
    if (std::string(field, 11) != expected && ++differences <= 10) {
      ADD_FAILURE() << std::hex << bits << ": got \"" << std::string(field, 11) << "\" expected \""
                    << expected << "\"";
    }
  }
  EXPECT_EQ(differences, 0);
}

// Every five-digit mantissa: the integers 10000 to 99999 are singles exactly
// and print as themselves with the exponent +04, so each digit position
// meets every digit in every neighbourhood.
TEST(ExponentFieldOutput, EveryFiveDigitMantissaIsSpelledExactly) {
  int differences = 0;
  for (int n = 10000; n <= 99999; ++n) {
    char field[11];
    format_exponent_field(bits_of(static_cast<float>(n)), 11, 1, 4, 0, 0, field);
    const std::string digits = std::to_string(n);
    // For 12345 this builds " 1.2345E+04".
    const std::string expected = " " + digits.substr(0, 1) + "." + digits.substr(1) + "E+04";
    if (std::string(field, 11) != expected && ++differences <= 10) {
      ADD_FAILURE() << n << ": got \"" << std::string(field, 11) << "\"";
    }
  }
  EXPECT_EQ(differences, 0);
}

// E11.4, the field this program writes, is laid out by a copy of its own
// with its width and digit count fixed; every other field by the general
// one. One column wider, the general copy must give the same field: a
// number one more blank ahead of it, a word one more blank after it, with
// the same status, under either sign flag.
TEST(ExponentFieldOutput, ElevenColumnsAgreeWithTheGeneralLayoutOneColumnWider) {
  int differences = 0;
  for (const std::uint32_t bits : sample_patterns()) {
    for (const std::uint32_t flags : {0u, convert::plus_sign_flag}) {
      char narrow[11];
      char wide[12];
      // The 11-column call runs first because its status and text define what the 12-column call
      // must give.
      const field_status narrow_status = format_exponent_field(bits, 11, 1, 4, 0, flags, narrow);
      const field_status wide_status = format_exponent_field(bits, 12, 1, 4, 0, flags, wide);
      const std::string n(narrow, 11);
      const std::string w(wide, 12);
      const bool word = narrow_status == nan_written || narrow_status == infinity_written;
      // An overflow in the narrow field cannot pass unnoticed: eleven stars behind a blank do not
      // match twelve stars, so the pair counts as a difference.
      const std::string expected = word ? n + " " : " " + n;
      if ((w != expected || wide_status != narrow_status) && ++differences <= 10) {
        ADD_FAILURE() << std::hex << bits << " flags " << flags << ": 11 columns \"" << n
                      << "\", 12 columns \"" << w << "\"";
      }
    }
  }
  EXPECT_EQ(differences, 0);
}

}  // namespace
