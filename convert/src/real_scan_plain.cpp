// The real scan's plain-field path, with the general scan behind it for
// every field the path does not take. Nearly every field of a data file is
// plain: leading blanks, a sign, at most sixteen bytes of digits and point
// (fifteen digits at most), and perhaps an exponent of one to three digits
// after a letter or a bare sign, ending the text. For such a field M is the
// integer of its digits, exact in a double as the general scan's groups
// make it, and the path decodes the field into the same decoded form, whose
// value real_value.h gives. The plain path reads
// the text as 8-byte words (text_words.h): the first gives the blanks and
// the sign, the last the exponent part, read backwards, and so where the
// mantissa ends; a mantissa of at most eight bytes is then one word, a
// longer one two. Point and digits are found by bit arithmetic, so that the
// branches follow the layout of the field, not its digits. At the first
// thing it does not expect it gives up, and the general scan reads the
// field from its start.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "convert/real_scan.h"
#include "real_scan_plain.h"
#include "real_scan_steps.h"
#include "real_value.h"
#include "text_words.h"

namespace convert {

namespace {

using namespace real_steps;
using namespace text_words;
using text_words::digits_value;

constexpr std::uint64_t all_ones = ~std::uint64_t{0};

// The bytes from p to end, at most eight, zero beyond end. Reads only inside
// a text of eight bytes or more: with fewer left it takes the last eight of
// the text and shifts out those before p.
std::uint64_t load_up_to8(const unsigned char* p, const unsigned char* end) {
  const auto left = end - p;
  if (left >= 8) return load8(p);
  if (left <= 0) return 0;
  return load8(end - 8) >> (8 * (8 - left));
}

constexpr unsigned point_value = '.' ^ '0';

int first_marked_byte(std::uint64_t marks) { return std::countr_zero(marks) >> 3; }

// The integer of the first n (1 to 8) digit values of v: they move to the
// top so that the bytes below them read as leading zeros. The shift is
// 64 - 8n taken modulo 64, so that n = 8 shifts by 0 and never by the full
// width.
std::uint32_t digits_value(std::uint64_t v, int n) {
  return digits_value(v << ((0u - 8u * static_cast<unsigned>(n)) & 63u));
}

constexpr int max_plain_digits = 15;

// The first marked byte of the two words, low first; 16 when none is.
int first_mark(std::uint64_t low_marks, std::uint64_t high_marks) {
  return low_marks != 0 ? first_marked_byte(low_marks) : 8 + first_marked_byte(high_marks);
}

// Byte i (0 to 15) of the two words.
unsigned byte_at(std::uint64_t low, std::uint64_t high, int i) {
  return static_cast<unsigned>((i < 8 ? low >> (8 * i) : high >> (8 * (i - 8))) & 0xFF);
}

// Takes byte i (0 to 15) out of the two words: the bytes above it move down
// one place, the top byte of the high word becoming zero.
void close_gap(std::uint64_t* low, std::uint64_t* high, int i) {
  if (i < 8) {
    const std::uint64_t below = (std::uint64_t{1} << (8 * i)) - 1;
    *low = (*low & below) | ((*low >> 8) & ~below & 0x00FFFFFFFFFFFFFFu) | (*high << 56);
    *high >>= 8;
  } else {
    const std::uint64_t below = (std::uint64_t{1} << (8 * (i - 8))) - 1;
    *high = (*high & below) | ((*high >> 8) & ~below);
  }
}

// The mantissa of a plain field: its integer (all digits, the point left
// out), its digits and the digits after the point (no_point without one).
struct plain_mantissa {
  std::uint64_t m;
  int count;
  std::int64_t after_point;
};

// A mantissa of nine to sixteen bytes from p, read over two words: digits
// with at most one point among them, and nothing else. Sixteen digits could
// pass 2^53 and are left to the general scan; fifteen make an exact double.
// False when the bytes are not such a mantissa.
bool two_word_mantissa(const unsigned char* p, int length, const unsigned char* end,
                       plain_mantissa* out) {
  std::uint64_t low = digit_values(load_up_to8(p, end));
  std::uint64_t high = digit_values(load_up_to8(p + 8, end));
  std::uint64_t low_marks = non_digits(low);
  std::uint64_t high_marks = non_digits(high);
  const int first = first_mark(low_marks, high_marks);
  int digits_end = first;
  *out = plain_mantissa{0, first, no_point};
  if (first < length && byte_at(low, high, first) == point_value) {
    if (first < 8) {
      low_marks &= low_marks - 1;
    } else {
      high_marks &= high_marks - 1;
    }
    digits_end = first_mark(low_marks, high_marks);
    out->count = digits_end - 1;
    out->after_point = out->count - first;
    close_gap(&low, &high, first);
  }
  if (digits_end != length || out->count > max_plain_digits) return false;
  out->m = out->count <= 8 ? digits_value(low, out->count)
                           : std::uint64_t{digits_value(low, 8)} * pow10_integer[out->count - 8] +
                                 digits_value(high, out->count - 8);
  return true;
}

// A mantissa of one to eight bytes, the first bytes of the word w: digits
// with at most one point among them, and nothing else. False when the bytes
// are not such a mantissa.
bool one_word_mantissa(std::uint64_t w, int length, plain_mantissa* out) {
  const std::uint64_t v = digit_values(w);
  const std::uint64_t marks = non_digits(v) & (all_ones >> (8 * (8 - length)));
  if (marks == 0) {
    *out = plain_mantissa{digits_value(v, length), length, no_point};
    return true;
  }
  // One mark, the point, and a digit at least: the bytes above the point
  // move down one place to close the gap.
  const int point = first_marked_byte(marks);
  if ((marks & (marks - 1)) != 0 || ((v >> (8 * point)) & 0xFF) != point_value || length == 1) {
    return false;
  }
  const std::uint64_t below = (std::uint64_t{1} << (8 * point)) - 1;
  const std::uint64_t joined = (v & below) | ((v >> 8) & ~below);
  *out = plain_mantissa{digits_value(joined, length - 1), length - 1, length - 1 - point};
  return true;
}

// Bit 7 set in every byte of the four bytes of w that is not an ASCII digit.
// Each byte is tested on its own: the low seven bits plus 0x46 reach bit 7
// from ':' up, plus 0x50 from '0' up, and neither sum can carry into the
// next byte.
std::uint32_t non_digits4(std::uint32_t w) {
  const std::uint32_t low7 = w & 0x7F7F7F7Fu;
  return (w | (low7 + 0x46464646u) | ~(low7 + 0x50505050u)) & 0x80808080u;
}

// The exponent part of a plain field, read backwards from the last word of
// the text, so that it is known as soon as that word is loaded: one to
// three digits at the end, and before them a letter, a bare sign or a
// letter and a sign. When the byte before the last digits is neither a
// letter nor a sign the field has no exponent part and its mantissa reaches
// the end. Stores the length of the part and the exponent in the decoded
// form; false for a letter or a sign that ends the text.
bool plain_exponent(std::uint64_t last, int* part_length, decoded_real* out) {
  const auto last4 = static_cast<std::uint32_t>(last >> 32);
  // Eight times the digits at the end, counted up to three: with the bytes
  // in reverse order the first mark is that of the byte before the digits,
  // or the one set for the fourth byte from the end.
  const std::uint32_t marks = non_digits4(last4) | 0x80u;
  const std::uint32_t reversed =
      (marks << 24) | ((marks << 8) & 0xFF0000u) | ((marks >> 8) & 0xFF00u) | (marks >> 24);
  const unsigned digit_bits = std::countr_zero(reversed) & ~7u;
  // The last word with the digits shifted out: the byte before them on top.
  const std::uint64_t rest = last << digit_bits;
  const auto before = static_cast<unsigned>(rest >> 56);
  const bool sign = is_sign(before);
  const int lead = sign + is_exponent_letter(sign ? (rest >> 48) & 0xFF : before);
  if (lead == 0) {
    *part_length = 0;
    out->form = exponent_form::none;
    return true;
  }
  if (digit_bits == 0) return false;
  // Units, tens and hundreds from the top byte down, the bytes before the
  // digits cleared. Tens times ten plus units land in the top byte, and
  // nothing below carries into it.
  const std::uint32_t values = last4 & 0x0F0F0F00u & ~(~0u >> digit_bits);
  const std::uint32_t tens_units = (values * 0xA01u) >> 24;
  const auto magnitude = static_cast<std::int64_t>(((values >> 8) & 0xFF) * 100 + tens_units);
  out->form = exponent_form::written;
  out->exponent = before == '-' ? -magnitude : magnitude;
  *part_length = static_cast<int>(digit_bits >> 3) + lead;
  return true;
}

// Returns false, having stored nothing, when the field is not plain. The
// text has eight bytes at least.
bool scan_plain(const unsigned char* p, const unsigned char* end, int k, unsigned d,
                float* result, scan_status* status) {
  const std::uint64_t first_word = load8(p);
  const int blanks = first_marked_byte(first_word ^ bytes_of(' '));
  if (blanks == 8) return false;
  const unsigned sign = (first_word >> (8 * blanks)) & 0xFF;
  const int start = blanks + is_sign(sign);

  decoded_real decoded{};
  decoded.negative = sign == '-';
  int exponent_length;
  if (!plain_exponent(load8(end - 8), &exponent_length, &decoded)) return false;
  const auto length = end - p - start - exponent_length;
  if (length < 1 || length > 16) return false;

  plain_mantissa mantissa;
  if (length <= 8) {
    if (!one_word_mantissa(load_up_to8(p + start, end), static_cast<int>(length), &mantissa)) {
      return false;
    }
  } else if (!two_word_mantissa(p + start, static_cast<int>(length), end, &mantissa)) {
    return false;
  }
  if (mantissa.count == 0) return false;

  decoded.significant = mantissa.m != 0;
  // M is below 10^15, well inside the signed 64-bit range, and so exact
  // as a double.
  decoded.significand = static_cast<double>(static_cast<std::int64_t>(mantissa.m));
  decoded.kept = decimal_width(mantissa.m);
  decoded.digits = mantissa.count;
  decoded.after_point = mantissa.after_point;
  *status = real_value(decoded, k, d, result);
  return true;
}

}  // namespace

scan_status scan_other_field(const char* text, std::size_t length, int k, unsigned d,
                             std::uint32_t options, float* result) {
  if (length >= 8) {
    scan_status status = scan_status::ok;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    if (scan_plain(p, p + length, k, d, result, &status)) return status;
  } else if (length == 0) {
    *result = 0.0f;
    return scan_status::ok;
  }
  return scan_real_general(text, length, k, d, options, result);
}

}  // namespace convert
