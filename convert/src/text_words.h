// Field text read eight bytes at a time: the loads of a word whatever the
// byte order, the bytes as digit values, and eight digit values as one
// integer. The plain path and the common field of the real scan read their
// text through these.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace convert::text_words {

constexpr std::uint64_t bytes_of(unsigned char c) { return 0x0101010101010101u * c; }

// Eight bytes from p, the first in the lowest byte, whatever the byte order.
inline std::uint64_t load8(const unsigned char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) {
    std::uint64_t swapped = 0;
    for (int i = 0; i < 8; ++i, w >>= 8) swapped = (swapped << 8) | (w & 0xFF);
    w = swapped;
  }
  return w;
}

// The bytes of w as digit values: '0' .. '9' become 0 .. 9, every other
// byte something from 10 up.
inline std::uint64_t digit_values(std::uint64_t w) { return w ^ bytes_of('0'); }

// Bit 7 set in the bytes of v (digit values) that are not digits: plus 0x76
// a byte reaches bit 7 from 10 up, and one from 0x80 up has it already.
// Only a byte from 0x8A up carries into the next, which may then be marked
// though it is a digit; the carrier is marked itself and is not the point.
// So the result is 0 exactly when all eight are digits, below a false mark
// there is always a true one other than the point, and bytes from the start
// of a word with no mark, or with the point as their only mark, are read
// exactly.
inline std::uint64_t non_digits(std::uint64_t v) {
  return ((v + bytes_of(0x76)) | v) & bytes_of(0x80);
}

// The integer of the eight digit values of v, the last in the top byte:
// neighbours combine in pairs, pairs in fours, fours in eights.
inline std::uint32_t digits_value(std::uint64_t v) {
  v = v * 10 + (v >> 8);
  v = (((v & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
       (((v >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >>
      32;
  return static_cast<std::uint32_t>(v);
}

}  // namespace convert::text_words
