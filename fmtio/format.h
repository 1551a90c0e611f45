// Format programs and format control. A format program is constant data: a
// list of format items from format_start to format_end. Format control walks
// it while one statement runs: it executes the control items itself, hands
// the statement driver the next field item for each data item, reports when
// format_end is reached (the record must end), reverts to the last outermost
// group, and keeps the scale factor through groups and reversion.
#pragma once

#include <cstddef>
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

// Moves the record position n columns right; the record state is the unit's.
struct positioner {
  void (*skip_right)(void* context, std::uint32_t n);
  void* context;
};

inline constexpr int max_group_depth = 8;

// The state of format control for one running statement.
struct format_state {
  const format_item* program;
  std::size_t position;   // next item to execute
  std::size_t reversion;  // where control resumes after format_end
  field current;
  std::uint32_t remaining;  // uses left of the current field, this one included
  int scale;                // scale factor in force
  int depth;
  struct group_state {
    std::uint32_t remaining;
    std::size_t restart;
  } groups[max_group_depth];
  bool field_seen;
};

// Resets the state for a new statement on this program.
void format_reset(format_state& s, const format_item* program);

enum class advance_result { field, format_end };

// Advances to the next field item, executing the control items on the way.
advance_result format_advance(format_state& s, const positioner& pos);

// Whether the current field item still has repeats left.
inline bool format_repeats_left(const format_state& s) { return s.remaining >= 2; }

}  // namespace fmtio
