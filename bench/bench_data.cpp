// Benchmark data: seeded value samples and their field texts. The texts are
// spelled with the C library (this is test data, not the product path) and
// checked to fill exactly 11 columns, so a benchmark never times a short
// or a blank-completed field by accident.
#include "bench/bench_data.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>

namespace bench {
namespace {

// Every field builder passes through here. A field that is not exactly 11 characters, or a C text
// that leaves no room for its NUL in 16 bytes, throws instead of being cut or padded.
field_text make_field(const std::string& field, const std::string& c_text) {
  if (field.size() != 11 || c_text.size() >= 16) {
    throw std::logic_error("benchmark field of the wrong width: '" + field + "'");
  }
  field_text t{};
  std::memcpy(t.field.data(), field.data(), 11);
  std::memcpy(t.c_text.data(), c_text.c_str(), c_text.size() + 1);
  return t;
}

// The format has to take its precision through '*', as in "%.*E", because the precision is passed
// ahead of the value.
std::string printed(const char* format, int precision, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, precision, value);
  return buffer;
}

std::string right_justified(const std::string& text) {
  return text.size() >= 11 ? text : std::string(11 - text.size(), ' ') + text;
}

}  // namespace

std::vector<std::uint32_t> random_bit_patterns(std::uint32_t seed) {
  std::mt19937 engine(seed);
  std::vector<std::uint32_t> out(sample_size);
  for (auto& bits : out) bits = static_cast<std::uint32_t>(engine());
  return out;
}

// Draws the decimal exponent uniformly, so each decade gets about the same share of values. Both
// bounds must be positive for log10.
std::vector<float> log_uniform_values(double low, double high, std::uint32_t seed) {
  std::mt19937 engine(seed);
  std::uniform_real_distribution<double> exponent(std::log10(low), std::log10(high));
  std::vector<float> out(sample_size);
  for (auto& v : out) {
    v = static_cast<float>(std::pow(10.0, exponent(engine)));
    if (engine() % 8 == 0) v = -v;
  }
  return out;
}

std::vector<field_text> bare_sign_fields(const std::vector<float>& values) {
  std::vector<field_text> out;
  for (float v : values) {
    // Mantissa digits shrink as the exponent grows, so that sign, mantissa,
    // exponent sign and exponent digits fill the field.
    for (int precision = 6; precision >= 0; --precision) {
      // 1234567 prints as "1.234567E+06" and becomes "1.234567+6", padded to 11. With a minus sign
      // and exponent 10, six decimals need 12 columns, so the next pass uses five: "-1.23457+10".
      const std::string e_form = printed("%.*E", precision, v);
      const std::size_t letter = e_form.find('E');
      const int exponent = std::atoi(e_form.c_str() + letter + 1);
      const std::string mantissa = e_form.substr(0, letter);
      const std::string magnitude = std::to_string(std::abs(exponent));
      const char sign = exponent < 0 ? '-' : '+';
      const std::string field = mantissa + sign + magnitude;
      if (field.size() > 11) continue;
      // The C text keeps an 'e', since strtof would stop at a bare sign.
      out.push_back(make_field(right_justified(field), mantissa + 'e' + sign + magnitude));
      break;
    }
  }
  return out;
}

std::vector<field_text> letter_fields(const std::vector<float>& values) {
  std::vector<field_text> out;
  for (float v : values) {
    // A negative value fills the width exactly, "-2.5000E+00"; float exponents never need a third
    // digit.
    const std::string field = printed("%11.*E", 4, v);
    out.push_back(make_field(field, field));
  }
  return out;
}

std::vector<field_text> fixed_point_fields(const std::vector<float>& values) {
  std::vector<field_text> out;
  for (float v : values) {
    // The decimal exponent sets the decimals for seven significant digits: 123.4567 gives 2, hence
    // four decimals. Values must be nonzero, as log10(0) has no int equivalent.
    const int leading = static_cast<int>(std::floor(std::log10(std::abs(v))));
    for (int precision = leading < 6 ? 6 - leading : 0; precision >= 0; --precision) {
      const std::string field = printed("%11.*f", precision, v);
      // A value too wide even without decimals would add no entry, yet per_entry indexes
      // sample_size entries, so the range given must fit the columns.
      if (field.size() > 11) continue;
      out.push_back(make_field(field, field));
      break;
    }
  }
  return out;
}

std::vector<field_text> integer_fields(std::uint32_t seed) {
  std::mt19937 engine(seed);
  std::uniform_real_distribution<double> exponent(0.0, 6.0);
  std::vector<field_text> out;
  while (out.size() < sample_size) {
    // Truncation keeps the value at 1 or more, since the exponent starts at 0.
    const auto value = static_cast<long>(std::pow(10.0, exponent(engine)));
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%11ld", value);
    out.push_back(make_field(buffer, buffer));
  }
  return out;
}

}  // namespace bench
