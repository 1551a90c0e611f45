// Exact decimal digits of a single-precision value by multi-word integer
// arithmetic. A finite single is m * 2^q with m below 2^24. For q >= 0 that
// is the integer m * 2^q (at most 128 bits); for q < 0 it equals
// m * 5^-q / 10^-q, so the digits are those of the integer m * 5^-q (at most
// 370 bits) with the decimal point moved -q places. The integer is held in
// 32-bit limbs, cut into base-10^9 chunks by short division, spelled out,
// and rounded to the digits asked for. Plain portable arithmetic: only
// 32 x 32 -> 64-bit products and 64 / 32-bit quotients.
#include "exact_digits.h"

namespace convert::detail {
namespace {

// 24 + 149 * log2(5) < 371 bits, the widest integer a single needs.
constexpr int limb_capacity = 12;
// A 371-bit integer has at most 112 decimal digits: 13 chunks of nine.
constexpr int chunk_capacity = 13;
constexpr std::uint32_t chunk_base = 1000000000u;

// 5^0 .. 5^13, the largest power of five that fits in one limb.
constexpr std::uint32_t pow5_limb[] = {
    1u,        5u,         25u,        125u,        625u,        3125u,       15625u,
    78125u,    390625u,    1953125u,   9765625u,    48828125u,   244140625u,  1220703125u,
};
constexpr int pow5_limb_max = 13;

// Limbs from the least significant up, limb[0] first; limbs at and above
// `used` are zero. The order is one of indices, worked with arithmetic on
// whole limbs, never of bytes in memory: the same on every processor.
struct big_integer {
  std::uint32_t limb[limb_capacity];
  int used;
};

void multiply_small(big_integer& value, std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (int i = 0; i < value.used; ++i) {
    const std::uint64_t product = std::uint64_t{value.limb[i]} * factor + carry;
    value.limb[i] = static_cast<std::uint32_t>(product);
    carry = product >> 32;
  }
  if (carry != 0) value.limb[value.used++] = static_cast<std::uint32_t>(carry);
}

// Divides in place and returns the remainder.
std::uint32_t divide_small(big_integer& value, std::uint32_t divisor) {
  std::uint64_t remainder = 0;
  for (int i = value.used - 1; i >= 0; --i) {
    const std::uint64_t part = (remainder << 32) | value.limb[i];
    value.limb[i] = static_cast<std::uint32_t>(part / divisor);
    remainder = part % divisor;
  }
  while (value.used > 0 && value.limb[value.used - 1] == 0) --value.used;
  return static_cast<std::uint32_t>(remainder);
}

// m * 2^shift for 0 <= shift <= 104.
big_integer shifted(std::uint32_t m, int shift) {
  big_integer value{};
  const int word = shift / 32;
  const int bit = shift % 32;
  const std::uint64_t wide = std::uint64_t{m} << bit;
  value.limb[word] = static_cast<std::uint32_t>(wide);
  value.limb[word + 1] = static_cast<std::uint32_t>(wide >> 32);
  value.used = value.limb[word + 1] != 0 ? word + 2 : word + 1;
  return value;
}

// m * 5^power for 0 <= power <= 149.
big_integer times_pow5(std::uint32_t m, int power) {
  big_integer value{};
  value.limb[0] = m;
  value.used = 1;
  for (; power > pow5_limb_max; power -= pow5_limb_max) multiply_small(value, pow5_limb[pow5_limb_max]);
  multiply_small(value, pow5_limb[power]);
  return value;
}

// Spells out a non-zero integer in decimal, without leading zeros; returns
// the number of digits.
int spell_decimal(big_integer value, char* text) {
  std::uint32_t chunk[chunk_capacity];
  int chunks = 0;
  while (value.used > 0) chunk[chunks++] = divide_small(value, chunk_base);

  int length = 0;
  char top[9];
  int top_length = 0;
  for (std::uint32_t rest = chunk[chunks - 1]; rest != 0; rest /= 10) {
    top[top_length++] = static_cast<char>('0' + rest % 10);
  }
  while (top_length > 0) text[length++] = top[--top_length];
  for (int c = chunks - 2; c >= 0; --c) {
    std::uint32_t rest = chunk[c];
    for (int i = 8; i >= 0; --i) {
      text[length + i] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    }
    length += 9;
  }
  return length;
}

// Whether the digits dropped behind the first n of text[0..length-1] make
// the kept part round up: more than half an ulp, or exactly half with an
// odd last kept digit.
bool rounds_up(const char* text, int length, int n) {
  if (text[n] != '5') return text[n] > '5';
  for (int i = n + 1; i < length; ++i) {
    if (text[i] != '0') return true;
  }
  return ((text[n - 1] - '0') & 1) != 0;
}

}  // namespace

int exact_decimal_digits(std::uint32_t m, int q, int n, char* digits) {
  char text[9 * chunk_capacity];
  const int length = spell_decimal(q >= 0 ? shifted(m, q) : times_pow5(m, -q), text);
  int exponent = length + (q < 0 ? q : 0);

  if (length <= n) {
    for (int i = 0; i < n; ++i) digits[i] = i < length ? text[i] : '0';
    return exponent;
  }
  for (int i = 0; i < n; ++i) digits[i] = text[i];
  if (rounds_up(text, length, n)) {
    int i = n - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      digits[0] = '1';  // all nines: 99..9 + 1 = 100..0, one place higher
      ++exponent;
    }
  }
  return exponent;
}

}  // namespace convert::detail
