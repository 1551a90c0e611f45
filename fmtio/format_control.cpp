// Format control: the walk over a format program that pairs each data item
// with its field item. The rules: a field with repeats left applies again
// without executing anything; format_start and the first outermost
// group_start set the reversion point; a group runs its repeat count; the
// scale factor stays in force until the next scale_factor item, through
// groups and reversion; format_end sends control back to the reversion point
// and reports that the record must end. Statements follow the plan that
// this walk makes of each program (format_plan.cpp); the walk itself runs
// where a plan is made and for a program too long to plan.
#include "fmtio/format.h"

namespace fmtio {

void format_reset(format_state& s, const format_item* program) {
  // The group table is written as each group opens and read only below the
  // depth, so it is left as it is.
  s.program = program;
  s.position = 0;
  s.reversion = 0;
  s.current = field{};
  s.remaining = 0;
  s.scale = 0;
  s.depth = 0;
  s.field_seen = false;
}

namespace {

enum class walk_stop { field, format_end, skip };

// The walk from the current position up to the next field item, the
// format end or a skip item (its columns in *columns), whichever comes
// first. It calls nothing: the skips are done by its caller.
walk_stop walk(format_state& s, std::uint32_t* columns) {
  static_assert(format_kind::integer_field < format_kind::exponent_field &&
                    format_kind::exponent_field < format_kind::character_field &&
                    format_kind::character_field == format_kind{8},
                "the field kinds close the list");
  const format_item* const program = s.program;
  std::size_t at = s.position;
  int depth = s.depth;
  for (;;) {
    const format_item& it = program[at++];
    // The items met on nearly every walk are tested first.
    if (it.kind >= format_kind::integer_field) {
      s.position = at;
      s.depth = depth;
      s.field_seen = true;
      s.current = field{it.kind, it.width, it.digits, it.exponent_digits};
      s.remaining = it.repeat;
      return walk_stop::field;
    }
    if (it.kind == format_kind::group_end) {
      if (depth > 0) {
        auto& g = s.groups[depth - 1];
        if (g.remaining <= 1) {
          --depth;
        } else {
          --g.remaining;
          at = g.restart;
        }
      }
      continue;
    }
    if (it.kind == format_kind::scale_factor) {
      s.scale = it.scale;
      continue;
    }
    switch (it.kind) {
      case format_kind::format_start:
        s.reversion = at - 1;
        s.field_seen = false;
        break;
      case format_kind::group_start:
        if (depth < max_group_depth) {
          if (depth == 0) s.reversion = at - 1;
          s.groups[depth].remaining = it.repeat;
          s.groups[depth].restart = at;
          ++depth;
        }
        break;
      case format_kind::skip_right:
        s.position = at;
        s.depth = depth;
        *columns = it.width;
        return walk_stop::skip;
      case format_kind::format_end:
        s.depth = 0;
        s.position = s.reversion;
        s.remaining = 0;
        return walk_stop::format_end;
      default:  // taken above
        break;
    }
  }
}

// The walk up to the next field or the format end, with the skips on the
// way done.
advance_result walk_to_field(format_state& s, const positioner& pos) {
  for (;;) {
    std::uint32_t columns = 0;
    switch (walk(s, &columns)) {
      case walk_stop::field: return advance_result::field;
      case walk_stop::format_end: return advance_result::format_end;
      case walk_stop::skip: pos.skip_right(pos.context, columns); break;
    }
  }
}

}  // namespace

advance_result format_advance(format_state& s, const positioner& pos) {
  if (s.remaining >= 2) {
    --s.remaining;
    return advance_result::field;
  }
  return walk_to_field(s, pos);
}

}  // namespace fmtio
