// Tests of the numeric field scanners: the integer scan with its three layers
// and ranges, the real scan of exponent fields as the input statements call
// it (d = 4, k = 1), the table of powers of ten against the exact decimal
// powers, the fixed double-precision steps where they differ from a correctly
// rounded parse, subnormal results, and a seeded round trip of single values
// through the text forms a data file may hold.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "convert/integer_scan.h"
#include "convert/real_scan.h"
#include "convert/src/pow10_table.h"

namespace {

using namespace std::literals;
using convert::scan_status;

constexpr std::uint32_t blanks_ignored = convert::ignore_blanks;

constexpr std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

constexpr std::uint32_t plus_zero = 0x00000000u;
constexpr std::uint32_t minus_zero = 0x80000000u;
constexpr std::uint32_t plus_inf = 0x7F800000u;
constexpr std::uint32_t minus_inf = 0xFF800000u;
constexpr std::uint32_t word_nan = 0xFFC00000u;

constexpr scan_status ok = scan_status::ok;
constexpr scan_status failed = scan_status::failed;

struct real_result {
  scan_status status;
  std::uint32_t bits;
};

real_result scan_real(std::string_view text, int k, unsigned d,
                      std::uint32_t options = blanks_ignored) {
  float value = 1.0f;  // must be overwritten
  const scan_status status =
      convert::scan_real_field(text.data(), text.size(), k, d, options, &value);
  return {status, bits(value)};
}

std::string shown(std::string_view text) { return testing::PrintToString(std::string(text)); }

// ---------------------------------------------------------------- integers

struct int_case {
  std::string_view text;
  scan_status status;
  std::int32_t value;
};

constexpr int_case int_cases[] = {
    {"-2147483648", scan_status::ok, INT32_MIN},
    {"2147483647", scan_status::ok, INT32_MAX},
    {"+2147483647", scan_status::ok, INT32_MAX},
    {"2147483648", scan_status::out_of_range, 0},
    {"-2147483649", scan_status::out_of_range, 0},
    {"9223372036854775808", scan_status::out_of_range, 0},
    {"99999999999999999999999", scan_status::out_of_range, 0},
    {"00000000000000000000000000042", scan_status::ok, 42},
    {" 1 2", scan_status::ok, 12},
    {"- 5", scan_status::ok, -5},
    {"  -  1 2  ", scan_status::ok, -12},
    {"   12", scan_status::ok, 12},
    {"+", scan_status::ok, 0},
    {"-", scan_status::ok, 0},
    {"  -   ", scan_status::ok, 0},
    {"", scan_status::ok, 0},
    {"           ", scan_status::ok, 0},
    {"12a", scan_status::invalid, 0},
    {"1.0", scan_status::invalid, 0},
    {"1,0", scan_status::invalid, 0},
    {"1_000", scan_status::invalid, 0},
    {"1-2", scan_status::invalid, 0},
    {"+-1", scan_status::invalid, 0},
    {"\t5", scan_status::invalid, 0},
    {" \t5", scan_status::invalid, 0},
    {"\t", scan_status::invalid, 0},
    {"-\t5", scan_status::invalid, 0},
    {"5\t", scan_status::invalid, 0},
    {"1\0"sv, scan_status::invalid, 0},
    {"99999999999999999999999x", scan_status::invalid, 0},
};

TEST(IntegerFieldScan, FieldTexts) {
  for (const int_case& c : int_cases) {
    SCOPED_TRACE(shown(c.text));
    std::int32_t value = 77;
    EXPECT_EQ(
        convert::scan_integer_field(c.text.data(), c.text.size(), blanks_ignored, &value),
        c.status);
    EXPECT_EQ(value, c.value);
  }
}

TEST(IntegerFieldScan, WiderLayersHaveTheirOwnRanges) {
  std::int64_t wide = 1;
  EXPECT_EQ(convert::scan_integer64("-9223372036854775808", 20, blanks_ignored, &wide), ok);
  EXPECT_EQ(wide, INT64_MIN);
  EXPECT_EQ(convert::scan_integer64("9223372036854775808", 19, blanks_ignored, &wide),
            scan_status::out_of_range);
  EXPECT_EQ(wide, 0);

  std::uint64_t digits = 1;
  EXPECT_EQ(
      convert::scan_unsigned_digits("18446744073709551615", 20, blanks_ignored, &digits), ok);
  EXPECT_EQ(digits, UINT64_MAX);
  EXPECT_EQ(
      convert::scan_unsigned_digits("18446744073709551616", 20, blanks_ignored, &digits),
      scan_status::out_of_range);
  EXPECT_EQ(digits, 0u);
  // The digit layer takes no sign.
  EXPECT_EQ(convert::scan_unsigned_digits("-1", 2, blanks_ignored, &digits),
            scan_status::invalid);
}

TEST(IntegerFieldScan, InnerBlanksAreBytesUnlessIgnored) {
  std::int32_t value = 1;
  EXPECT_EQ(convert::scan_integer_field(" 1 2", 4, 0, &value), scan_status::invalid);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(convert::scan_integer_field("  12", 4, 0, &value), ok);
  EXPECT_EQ(value, 12);
}

// ---------------------------------------------------------------- reals

struct real_case {
  std::string_view text;
  scan_status status;
  std::uint32_t bits;
};

template <std::size_t N>
void expect_scans(const real_case (&cases)[N], int k, unsigned d) {
  for (const real_case& c : cases) {
    SCOPED_TRACE(shown(c.text));
    const real_result r = scan_real(c.text, k, d);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.bits, c.bits);
  }
}

// Exponent fields as the data files hold them: d = 4, k = 1.
constexpr real_case field_cases[] = {
    {" 1.000000+6", ok, bits(1000000.0f)},
    {" 2.345600-1", ok, bits(0.23456f)},
    {"-2.345600-1", ok, bits(-0.23456f)},
    {"12345", ok, bits(0.12345f)},
    {"1.5", ok, bits(0.15f)},
    {"5.", ok, bits(0.5f)},
    {".5E0", ok, bits(0.5f)},
    {"1e2", ok, bits(0.01f)},
    {"15E1", ok, bits(0.015f)},
    {"1.0d2", ok, bits(100.0f)},
    {"1.0Q2", ok, bits(100.0f)},
    {"1.0E 5", ok, bits(100000.0f)},
    {"1.0E +5", ok, bits(100000.0f)},
    {"1.0E+00005", ok, bits(100000.0f)},
    {"1 2 3", ok, bits(0.00123f)},
    {"1.0E+", ok, bits(1.0f)},
    {"1.0+", ok, bits(1.0f)},
    {"1.0E ", ok, bits(1.0f)},
    {"    1.2345E", ok, bits(0.12345f)},
    {"-0", ok, minus_zero},
    {"-0.000E+05", ok, minus_zero},
    {"-", ok, plus_zero},
    {"+", ok, plus_zero},
    {".", ok, plus_zero},
    {"      .-1", ok, plus_zero},
    {"   -.E+05", ok, plus_zero},
    {"E5", ok, plus_zero},
    {"-E5", ok, plus_zero},
    {"           ", ok, plus_zero},
    {"0.0E+99", ok, plus_zero},
    {"1.0E+99999", failed, plus_inf},
    {"-1.0E+12345", failed, minus_inf},
    {"1.0E-12345", ok, plus_zero},
    {"-1E-99", ok, minus_zero},
    {"   Infinity", ok, plus_inf},
    {"Inf", ok, plus_inf},
    {"-INFINITY", ok, minus_inf},
    {"+ iNf", ok, plus_inf},
    {"Inf  ", failed, plus_inf},
    {"-Infx", failed, minus_inf},
    {"Infinity ", failed, plus_inf},
    {"NaN", ok, word_nan},
    {"-nan", ok, word_nan},
    {"+NAN", ok, word_nan},
    {"NaN ", failed, word_nan},
    {"Infin", failed, plus_zero},
    {"-Infinit", failed, plus_zero},
    {"In", failed, plus_zero},
    {"Na", failed, plus_zero},
    {"In f", failed, plus_zero},
    {"1Inf", failed, plus_zero},
    {".NaN", failed, plus_zero},
    {"1.2.3", failed, plus_zero},
    {"1E+-5", failed, plus_zero},
    {"1E5+3", failed, plus_zero},
    {"1.0+-5", failed, plus_zero},
    {"1.5\t", failed, plus_zero},
    {"-1,5", failed, plus_zero},
    {"1_5", failed, plus_zero},
    {"1.5E2x", failed, plus_zero},
    {"\t1.5", ok, bits(0.15f)},
    {"\r\n\v\f 1.5", ok, bits(0.15f)},
    {"3.4028235E38", ok, bits(FLT_MAX)},
    {"-3.4028235E38", ok, bits(-FLT_MAX)},
    {"3.5E38", failed, plus_inf},
    {"-3.5E38", failed, minus_inf},
    {"1.17549435E-38", ok, bits(FLT_MIN)},
    {"1.4E-45", ok, 0x00000001u},
    {"1E-39", ok, 71u},  // no point: 10^-43
    {"7.006E-46", ok, plus_zero},
    {"-7.006E-46", ok, minus_zero},
    {"1E-45", ok, plus_zero},
    // Digits past the 27th are dropped and only raise the exponent; long
    // runs of leading zeros are not digits at all.
    {"123456789012345678901234567890", ok, bits(1.23456789012345678901234567890e24f)},
    {"12345678901234567890.E0", ok, bits(12345678901234567890.0f)},
    {"98765432109876543210987654321098765E-60", ok, bits(98765432109876543210987654321098765e-64f)},
    {"0.0000000000000000000000000000000000000000000000000012345E+40", ok, bits(1.2345e-11f)},
    {"10000000000000000000000000000000000000000.E-50", ok, bits(1e-10f)},
};

TEST(RealFieldScan, ExponentFieldTexts) { expect_scans(field_cases, 1, 4); }

TEST(RealFieldScan, EmptyTextIsPlusZeroWithoutScanning) {
  const real_result r = scan_real(""sv, 1, 4);
  EXPECT_EQ(r.status, ok);
  EXPECT_EQ(r.bits, plus_zero);
}

TEST(RealFieldScan, GeneralScanReportsFailureAndStoresItsValue) {
  float value = 0.0f;
  EXPECT_EQ(convert::scan_real_general("-3.5E38", 7, 1, 4, blanks_ignored, &value), failed);
  EXPECT_EQ(bits(value), minus_inf);
  EXPECT_EQ(convert::scan_real_general("1.5", 3, 1, 4, blanks_ignored, &value), ok);
  EXPECT_EQ(bits(value), bits(0.15f));
}

struct scaled_case {
  std::string_view text;
  int k;
  unsigned d;
  float value;
};

// d places the point only when the text has none; k divides by 10^k only
// when the text has no exponent.
constexpr scaled_case scaled_cases[] = {
    {"12345", 0, 0, 12345.0f}, {"12345", 0, 2, 123.45f}, {"12345", -2, 4, 123.45f},
    {"1.5", -1, 0, 15.0f},     {"1.5E2", 3, 7, 150.0f},  {"15E1", 3, 1, 15.0f},
    {"1.5E", 2, 0, 0.015f},    {"-12", 0, 1, -1.2f},     {"1.5E0", -30, 9, 1.5f},
};

TEST(RealFieldScan, ScaleFactorAndDigitCount) {
  for (const scaled_case& c : scaled_cases) {
    SCOPED_TRACE(shown(c.text) + " k=" + std::to_string(c.k) + " d=" + std::to_string(c.d));
    const real_result r = scan_real(c.text, c.k, c.d);
    EXPECT_EQ(r.status, ok);
    EXPECT_EQ(r.bits, bits(c.value));
  }
}

TEST(RealFieldScan, InnerBlanksAreBytesUnlessIgnored) {
  EXPECT_EQ(scan_real("  1.5", 1, 4, 0).bits, bits(0.15f));
  EXPECT_EQ(scan_real("1 .5", 1, 4, 0).status, failed);
  EXPECT_EQ(scan_real("1.5E 2", 1, 4, 0).status, failed);
}

// Texts on which the fixed double steps and a correctly rounded parse part
// ways; the expected bits follow the steps (M, one product, the narrowing).
constexpr real_case double_step_cases[] = {
    // Just above a midpoint between two singles, but M x P(e) lands on the
    // midpoint itself and ties go to even: the lower single.
    {"4.264786376953125000000001E+03", ok, 0x4585464Au},
    {"4.5863590400000001E+09", ok, 0x4F88AF24u},
    {"2.371841009952994885632001E+23", ok, 0x6648E71Au},
    // Just below the midpoint of 2 and 3 units of 2^-149, but x lands on it
    // and subnormal halves round up.
    {"3.503246160812042677E-45", ok, 0x00000003u},
};

// Texts whose bits depend on the order of the steps: M from the groups in
// double rather than exactly, and below 10^-46 the product of two powers of
// ten rather than the nearest double to 10^e.
constexpr real_case step_order_cases[] = {
    {"1.3166345953941345215E+00", ok, 0x3FA8877Cu},  // exact M gives 0x3FA8877B
    {"4.1474318223247420874E+28", ok, 0x6F0602C1u},  // exact M gives 0x6F0602C0
    {"3.336569976141545203E-38", ok, 0x0135A8FFu},   // 10^-56 in one gives 0x0135A900
    // 27 digits next to a midpoint between two singles: M = (g1 x 10^9 +
    // g2) x 10^9 + g3 with each product and each sum rounded on its own.
    // A fused multiply-add in the group step rounds once and lands on the
    // other side of the midpoint: the next single up.
    {"330710205061126486169139617E5", ok, 0x73D0B51Du},
    {"625007431106220228713957454E-56", ok, 0x0EFD887Bu},
    {"204678172886830228914173672E-64", ok, 0x00DEDFF2u},
    {"112940665917400482243910571E-55", ok, 0x0F651225u},
    {"100031394017665352592005509E-43", ok, 0x2338867Du},
    {"113665493017833796329796314E-32", ok, 0x35988F2Au},
    {"149431421723588727668736000E-3", ok, 0x65FD258Cu},
    {"109254855234400780952185786E12", ok, 0x7EA46370u},
};

TEST(RealFieldScan, FollowsTheDoubleStepsNotCorrectRounding) {
  expect_scans(double_step_cases, 0, 0);
  // A parse that rounds once from the exact decimal gives other bits.
  for (const real_case& c : double_step_cases) {
    EXPECT_NE(bits(std::strtof(std::string(c.text).c_str(), nullptr)), c.bits) << shown(c.text);
  }
  expect_scans(step_order_cases, 0, 0);
}

// Subnormal results are built from their bits, so they survive whatever the
// floating-point mode; compare bits, never values, so that a
// denormals-are-zero mode in the test itself cannot hide a fault either.
constexpr real_case subnormal_cases[] = {
    {"1.4E-45", ok, 0x00000001u},
    {"-1.4E-45", ok, 0x80000001u},
    {"2.1E-45", ok, 0x00000001u},  // 1.4986 units: below the half
    {"2.2E-45", ok, 0x00000002u},
    {"1.0E-40", ok, 71362u},
    {"1.1754942E-38", ok, 0x007FFFFFu},
    {"1.1754943E-38", ok, 0x00800000u},  // 2^23 units: the smallest normal
    // 27 digits: scaled by 10^(e+85) x 10^-85.
    {"1.40129846432481707092372958E-45", ok, 0x00000001u},
    {"-9.99999999999999999999999999E-41", ok, 0x800116C2u},
};

TEST(RealFieldScan, SubnormalResultsSurvive) { expect_scans(subnormal_cases, 0, 0); }

// ---------------------------------------------------------------- powers of ten

// The correctly rounded double of 10^e, from the C library's decimal parse.
double nearest_power_of_ten(int e) {
  const std::string text = "1e" + std::to_string(e);
  return std::strtod(text.c_str(), nullptr);
}

TEST(Pow10Table, EveryRowIsTheNearestDouble) {
  for (const convert::pow10_row& row : convert::pow10_table) {
    SCOPED_TRACE(row.exponent);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(row.value),
              std::bit_cast<std::uint64_t>(nearest_power_of_ten(row.exponent)));
  }
  for (const convert::pow10_row& row : {convert::pow10_minus66, convert::pow10_minus85}) {
    SCOPED_TRACE(row.exponent);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(row.value),
              std::bit_cast<std::uint64_t>(nearest_power_of_ten(row.exponent)));
  }
}

TEST(Pow10Table, ExactPowersAreExact) {
  double exact = 1.0;
  for (int e = 0; e <= 22; ++e) {  // 10^22 is the last power of ten a double holds exactly
    SCOPED_TRACE(e);
    EXPECT_EQ(convert::pow10_nearest(e), exact);
    exact *= 10.0;
  }
}

// ---------------------------------------------------------------- round trip

// The spellings of one printed value 'm.mmmE+xx' that a data file may hold.
struct spellings {
  std::string printed;   // as printed: the letter E and a signed exponent
  std::string mantissa;  // up to the letter
  std::string exponent;  // after the letter: sign and two or more digits
  std::string bare;      // no letter, the sign alone, no leading zeros: '1.234567+6'
};

spellings spell(const char* format, float value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, static_cast<double>(value));
  spellings s;
  s.printed = buffer;
  const std::size_t letter = s.printed.find('E');
  s.mantissa = s.printed.substr(0, letter);
  s.exponent = s.printed.substr(letter + 1);
  const int exponent_value = std::atoi(s.exponent.c_str());
  s.bare = s.mantissa + (exponent_value < 0 ? "-" : "+") + std::to_string(std::abs(exponent_value));
  return s;
}

std::string with_blanks_between(const std::string& text) {
  std::string spaced = " ";
  for (char c : text) {
    spaced += c;
    spaced += ' ';
  }
  return spaced;
}

// Every finite single printed with ten significant digits scans back to its
// own bits, whatever the field's k and d, in every spelling of the exponent.
TEST(RealFieldScan, PrintedSinglesScanBackToTheirBits) {
  std::mt19937 engine(20240611u);
  int checked = 0;
  while (checked < 200000) {
    const std::uint32_t pattern = static_cast<std::uint32_t>(engine());
    if ((pattern & plus_inf) == plus_inf) continue;  // infinities and NaNs
    ++checked;
    const float value = std::bit_cast<float>(pattern);
    const int k = static_cast<int>(engine() % 13) - 6;
    const unsigned d = engine() % 10;
    const spellings s = spell("%.9E", value);  // like -1.234567890E+06
    for (const std::string& form :
         {s.printed, s.bare, s.mantissa + "D" + s.exponent, s.mantissa + "e" + s.exponent,
          with_blanks_between(s.printed), with_blanks_between(s.bare)}) {
      const real_result r = scan_real(form, k, d);
      if (r.status != ok || r.bits != pattern) {
        ADD_FAILURE() << shown(form) << " k=" << k << " d=" << d << " gave status "
                      << static_cast<int>(r.status) << " bits " << std::hex << r.bits << " for "
                      << pattern;
        return;
      }
    }
  }
}

// The short 11-column form ' 1.234567+6': every spelling of the same digits
// reads alike, and the value is a single nearest to the digits.
TEST(RealFieldScan, ElevenColumnSpellingsAgree) {
  std::mt19937 engine(11u);
  for (int i = 0; i < 100000; ++i) {
    const std::uint32_t pattern = static_cast<std::uint32_t>(engine()) & 0x7F7FFFFFu;
    const float value = std::bit_cast<float>(pattern);
    const spellings s = spell("%.6E", value);  // like 1.234567E+06
    const real_result reference = scan_real(s.printed, 1, 4);
    ASSERT_EQ(reference.status, ok) << s.printed;
    const double exact = std::strtod(s.printed.c_str(), nullptr);
    const float scanned = std::bit_cast<float>(reference.bits);
    const float neighbour = std::nextafter(scanned, exact > scanned ? FLT_MAX : -FLT_MAX);
    ASSERT_LE(std::abs(static_cast<double>(scanned) - exact),
              std::abs(static_cast<double>(neighbour) - exact))
        << s.printed;
    for (const std::string& form :
         {s.bare, " " + s.bare, s.mantissa + "D" + s.exponent, with_blanks_between(s.bare)}) {
      const real_result r = scan_real(form, 1, 4);
      ASSERT_EQ(r.status, ok) << shown(form);
      ASSERT_EQ(r.bits, reference.bits) << shown(form);
    }
  }
}

// ---------------------------------------------------------------- plain path

// One text in four gets one byte of the alphabet in place of one of its
// own or inserted into it.
void now_and_then_altered(std::mt19937& engine, std::string_view alphabet, std::string* text) {
  if (engine() % 4 != 0) return;
  const char c = alphabet[engine() % alphabet.size()];
  const std::size_t at = engine() % (text->size() + 1);
  if (engine() % 2 == 0 && at < text->size()) {
    (*text)[at] = c;
  } else {
    text->insert(at, 1, c);
  }
}

// A field text in one of the styles a data file may hold, now and then with
// one byte changed or inserted (bytes above 0x7F among them), so that texts
// just off the common layouts are met as often as the layouts themselves.
std::string random_field(std::mt19937& engine) {
  const double magnitude =
      std::pow(10.0, std::uniform_real_distribution<double>(-50.0, 41.0)(engine));
  const double value = engine() % 4 == 0 ? -magnitude : magnitude;
  const int precision = static_cast<int>(engine() % 10);
  char buffer[128];
  switch (engine() % 4) {
    case 0: {  // '1.234567+6' and its relatives with a letter
      std::snprintf(buffer, sizeof buffer, "%.*E", precision, value);
      std::string text = buffer;
      const std::size_t letter = text.find('E');
      const int exponent = std::atoi(text.c_str() + letter + 1);
      const std::string letters[] = {"", "E", "e", "D", "d", "Q", "q"};
      std::string digits = std::to_string(std::abs(exponent));
      while (digits.size() < engine() % 4) digits = "0" + digits;
      text = text.substr(0, letter) + letters[engine() % 7] + (exponent < 0 ? "-" : "+") + digits;
      if (engine() % 3 == 0 && text.back() != '+' && text[letter] != '+') text.erase(letter + 1, 1);
      std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
      break;
    }
    case 1: std::snprintf(buffer, sizeof buffer, "%11.*E", precision, value); break;
    case 2: std::snprintf(buffer, sizeof buffer, "%.*f", precision, std::fmod(value, 1e9)); break;
    default: std::snprintf(buffer, sizeof buffer, "%.0f", std::fmod(value, 1e11)); break;
  }
  std::string text = std::string(engine() % 6, ' ') + buffer;
  now_and_then_altered(engine, " +-.0123456789EeDdQqInN\t,x\xBA\xFF", &text);
  return text;
}

// scan_real_field takes a short path for plain fields; the general scan
// reads every text in full. Both must give the same bits and the same
// verdict for every text.
bool agrees_with_the_general_scan(const std::string& text, int k, unsigned d,
                                  std::uint32_t options = blanks_ignored) {
  float general = 1.0f;
  const scan_status general_status =
      convert::scan_real_general(text.data(), text.size(), k, d, options, &general);
  const real_result r = scan_real(text, k, d, options);
  if (r.status == general_status && r.bits == bits(general)) return true;
  ADD_FAILURE() << shown(text) << " k=" << k << " d=" << d << " options=" << options << ": status "
                << static_cast<int>(r.status) << " bits " << std::hex << r.bits
                << ", general scan " << static_cast<int>(general_status) << " bits "
                << bits(general);
  return false;
}

TEST(RealFieldScan, PlainPathAgreesWithTheGeneralScan) {
  std::mt19937 engine(905u);
  for (int i = 0; i < 400000; ++i) {
    const std::string text = random_field(engine);
    const int k = static_cast<int>(engine() % 7) - 3;
    const unsigned d = engine() % 10;
    if (!agrees_with_the_general_scan(text, k, d)) return;
  }
}

// Mantissas of nine to sixteen bytes, which the plain path reads as two
// words: fixed-point fields of every width the columns allow, leading zeros
// after the point, long digit strings with and without a point, exponents
// after them, one byte now and then changed or inserted.
TEST(RealFieldScan, PlainPathAgreesWithTheGeneralScanOnLongMantissas) {
  std::mt19937 engine(4217u);
  for (int i = 0; i < 400000; ++i) {
    const double magnitude =
        std::pow(10.0, std::uniform_real_distribution<double>(-12.0, 17.0)(engine));
    const double value = engine() % 4 == 0 ? -magnitude : magnitude;
    char buffer[128];
    switch (engine() % 3) {
      case 0:
        std::snprintf(buffer, sizeof buffer, "%*.*f", static_cast<int>(8 + engine() % 10),
                      static_cast<int>(engine() % 16), value);
        break;
      case 1:
        std::snprintf(buffer, sizeof buffer, "%.*f%c%d", static_cast<int>(engine() % 16), value,
                      "E+-"[engine() % 3], static_cast<int>(engine() % 60));
        break;
      default:
        std::snprintf(buffer, sizeof buffer, "%.0f", std::fmod(value, 1e17));
        break;
    }
    std::string text = std::string(engine() % 4, ' ') + buffer;
    now_and_then_altered(engine, " +-.0123456789Ee,\xBA", &text);
    const int k = static_cast<int>(engine() % 7) - 3;
    const unsigned d = engine() % 10;
    if (!agrees_with_the_general_scan(text, k, d)) return;
  }
}

// Plain fields whose value lies at or beyond the ends of the range: the
// plain path decodes them and the shared rule makes the overflow, the zero
// or the subnormal, counting only significant digits (leading zeros do not
// move the value's decade). Each must agree with the general scan.
TEST(RealFieldScan, PlainFieldsAtTheEndsOfTheRangeAgreeWithTheGeneralScan) {
  const std::string texts[] = {
      "    1.0E38", "    9.9E38", "    1.0E39", "   -1.0E39", "    3.4E38", "   3.41E38",
      "  0.001E42", "  0.001E41", "00000001E38", "000000.1E40", "    1.0-45", "    1.0-46",
      "    1.4-45", "    0.7-45", "   -7.0-46", " 0.00001-40", "     1E999", "    -1E-999",
      "1234567890123E26", "0.00000000000001E52", "     1.2+37", "     1.2-37", "   12345678",
      "  1.000000", "    0000000", "   -0.0E99", "   -0.0E-99", "  123456.E-50",
  };
  for (const std::string& text : texts) {
    for (const int k : {-3, 0, 1, 40}) {
      for (const unsigned d : {0u, 4u, 15u}) {
        if (!agrees_with_the_general_scan(text, k, d)) return;
      }
    }
  }
}

// The common 11-column field (` 1.234567+6`) is settled by one test of its
// layout. Every byte of a few such fields replaced by each of the 256
// values, under both blank modes and several k and d: texts one byte off
// the layout (a digit's neighbours '/' and ':', bytes from 0x80 up, a
// letter, a blank, a point or sign in the wrong place) must take the same
// bits and verdict as the general scan, like the layout itself.
TEST(RealFieldScan, CommonFieldAgreesWithTheGeneralScanByteByByte) {
  const std::string fields[] = {" 1.000000+6", "-9.999999-9", "+0.000000+0", " 0.000000-0",
                                "-1.234567+3", " 4.051186-1"};
  for (const std::string& field : fields) {
    ASSERT_EQ(field.size(), 11u);
    for (std::size_t at = 0; at < field.size(); ++at) {
      for (int byte = 0; byte < 256; ++byte) {
        std::string text = field;
        text[at] = static_cast<char>(byte);
        for (const std::uint32_t options : {blanks_ignored, 0u}) {
          for (const int k : {-3, 0, 1, 3}) {
            for (const unsigned d : {0u, 4u, 9u}) {
              if (!agrees_with_the_general_scan(text, k, d, options)) return;
            }
          }
        }
      }
    }
  }
}

// Generated common fields of every sign, digit and exponent, one in four
// with one byte of a small alphabet changed or inserted.
TEST(RealFieldScan, CommonFieldAgreesWithTheGeneralScanOnGeneratedFields) {
  std::mt19937 engine(1107u);
  for (int i = 0; i < 400000; ++i) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%c%u.%06u%c%u", " +-"[engine() % 3],
                  static_cast<unsigned>(engine() % 10), static_cast<unsigned>(engine() % 1000000),
                  "+-"[engine() % 2], static_cast<unsigned>(engine() % 10));
    std::string text = buffer;
    now_and_then_altered(engine, " +-.0123456789Ee/:\xBA", &text);
    const int k = static_cast<int>(engine() % 7) - 3;
    const unsigned d = engine() % 10;
    if (!agrees_with_the_general_scan(text, k, d, engine() % 2 == 0 ? blanks_ignored : 0u)) return;
  }
}

}  // namespace
