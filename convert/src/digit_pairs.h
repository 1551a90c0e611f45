// "00" to "99": the two ASCII digits of every number below 100, made at
// compile time. The one table for every writer that spells a number two
// digits at a time (the digit generator and the exponent field).
#pragma once

#include <cstring>

namespace convert::detail {

struct digit_pair_table {
  char pair[100][2];
};

consteval digit_pair_table make_digit_pairs() {
  digit_pair_table table{};
  for (int i = 0; i < 100; ++i) {
    table.pair[i][0] = static_cast<char>('0' + i / 10);
    table.pair[i][1] = static_cast<char>('0' + i % 10);
  }
  return table;
}

inline constexpr digit_pair_table digit_pairs = make_digit_pairs();

// Writes the two digits of n (below 100) to dest[0..1].
inline void put_digit_pair(char* dest, unsigned n) { std::memcpy(dest, digit_pairs.pair[n], 2); }

}  // namespace convert::detail
