// Format programs: constant data, a list of format items from format_start
// to format_end, and the field item as a statement driver receives it. The
// walk that gives the items their meaning is the planner's
// (format_plan.h); statements follow its plans (format_control.h).
#pragma once

#include <cstdint>

namespace fmtio {

enum class format_kind : std::uint8_t {
  format_start,
  format_end,
  group_start,
  group_end,
  scale_factor,
  skip_right,
  integer_field,
  exponent_field,
  character_field
};

// One item of a format program. Fields that a kind does not use are 0.
struct format_item {
  format_kind kind;
  std::int8_t scale;             // scale_factor: the scale factor
  std::uint8_t digits;           // exponent_field: digits after the point; integer_field: minimum digits
  std::uint8_t exponent_digits;  // exponent_field: exponent digits (0 when not given)
  std::uint32_t repeat;          // group_start and field items: repeat count
  std::uint32_t width;           // field width; skip_right: columns
};

namespace fmt {
constexpr format_item start() { return {format_kind::format_start, 0, 0, 0, 0, 0}; }
constexpr format_item end() { return {format_kind::format_end, 0, 0, 0, 0, 0}; }
constexpr format_item group(std::uint32_t repeat) {
  return {format_kind::group_start, 0, 0, 0, repeat, 0};
}
constexpr format_item group_end() { return {format_kind::group_end, 0, 0, 0, 0, 0}; }
constexpr format_item scale(std::int8_t factor) {
  return {format_kind::scale_factor, factor, 0, 0, 0, 0};
}
constexpr format_item skip(std::uint32_t columns) {
  return {format_kind::skip_right, 0, 0, 0, 0, columns};
}
// An integer field given without minimum digits writes at least one.
constexpr format_item integer(std::uint32_t repeat, std::uint32_t width,
                              std::uint8_t min_digits = 1) {
  return {format_kind::integer_field, 0, min_digits, 0, repeat, width};
}
constexpr format_item exponent(std::uint32_t repeat, std::uint32_t width, std::uint8_t digits,
                               std::uint8_t exponent_digits = 0) {
  return {format_kind::exponent_field, 0, digits, exponent_digits, repeat, width};
}
constexpr format_item character(std::uint32_t repeat) {
  return {format_kind::character_field, 0, 0, 0, repeat, 0};
}
}  // namespace fmt

// A field item as the statement driver receives it.
struct field {
  format_kind kind;
  std::uint32_t width;
  std::uint8_t digits;  // after the point for exponent fields, the minimum for integer fields
  std::uint8_t exponent_digits;
};

}  // namespace fmtio
