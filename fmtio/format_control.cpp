// Format control: the walk over a format program that pairs each data item
// with its field item. The rules: a field with repeats left applies again
// without executing anything; format_start and the first outermost
// group_start set the reversion point; a group runs its repeat count; the
// scale factor stays in force until the next scale_factor item, through
// groups and reversion; format_end sends control back to the reversion point
// and reports that the record must end.
#include "fmtio/format.h"

namespace fmtio {

void format_reset(format_state& s, const format_item* program) {
  s = format_state{};
  s.program = program;
}

advance_result format_advance(format_state& s, const positioner& pos) {
  if (s.remaining >= 2) {
    --s.remaining;
    return advance_result::field;
  }
  // The walk runs on local copies of the position and the depth, written
  // back before a skip (which may look at the state) and on the way out, so
  // that they stay in registers between the items of the walk.
  const format_item* const program = s.program;
  std::size_t at = s.position;
  int depth = s.depth;
  for (;;) {
    const format_item& it = program[at++];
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
      case format_kind::group_end:
        if (depth > 0) {
          auto& g = s.groups[depth - 1];
          if (g.remaining <= 1) {
            --depth;
          } else {
            --g.remaining;
            at = g.restart;
          }
        }
        break;
      case format_kind::scale_factor:
        s.k = it.k;
        break;
      case format_kind::skip_right:
        s.position = at;
        s.depth = depth;
        pos.skip_right(pos.context, it.w);
        break;
      case format_kind::integer_field:
      case format_kind::exponent_field:
      case format_kind::character_field:
        s.position = at;
        s.depth = depth;
        s.field_seen = true;
        s.current = field{it.kind, it.w, it.d, it.e};
        s.remaining = it.repeat;
        return advance_result::field;
      case format_kind::format_end:
        s.depth = 0;
        s.position = s.reversion;
        s.remaining = 0;
        return advance_result::format_end;
    }
  }
}

}  // namespace fmtio
