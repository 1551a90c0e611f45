// Format control: the walk over a format program that pairs each data item
// with its field item. The rules: a field with repeats left applies again
// without executing anything; format_start and the first outermost
// group_start set the reversion point; a group runs its repeat count; the
// scale factor stays in force until the next scale_factor item, through
// groups and reversion; format_end sends control back to the reversion point
// and reports that the record must end. A group whose body is one field
// repeats it without the walk, from what was noted of it the first time.
#include "fmtio/format.h"

namespace fmtio {

void format_reset(format_state& s, const format_item* program) {
  // The group table is written as each group opens and read only below the
  // depth, so it is left as it is: this runs once a statement. Only a new
  // program makes its groups' examinations stale.
  if (program != s.program)
    for (auto& g : s.groups) g.examined = 0;
  s.program = program;
  s.position = 0;
  s.reversion = 0;
  s.current = field{};
  s.remaining = 0;
  s.k = 0;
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
      s.current = field{it.kind, it.w, it.d, it.e};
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
      s.k = it.k;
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
        *columns = it.w;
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

using group_state = format_state::group_state;

// Whether the group body from its restart is one field among scale
// factors, up to its group end; if so, notes where the field ends and which
// scale factor a pass from there through the group end back to the field
// leaves in force: the last one before the field, else the last one after
// it.
void examine_group(const format_item* program, group_state& g) {
  std::size_t at = g.restart;
  g.examined = at;
  g.after_field = 0;
  bool before = false;
  int k_before = 0;
  while (program[at].kind == format_kind::scale_factor) {
    before = true;
    k_before = program[at++].k;
  }
  if (program[at].kind < format_kind::integer_field) return;
  const std::size_t after_field = ++at;
  bool after = false;
  int k_after = 0;
  while (program[at].kind == format_kind::scale_factor) {
    after = true;
    k_after = program[at++].k;
  }
  if (program[at].kind != format_kind::group_end) return;
  g.after_field = after_field;
  g.has_k = before || after;
  g.k = before ? k_before : k_after;
}

// Just after the one field of a group that runs again, the walk would pass
// the group's scale factors and its end back to the same field: this is
// what it would leave. Control stands just after that field only when the
// walk stopped there, so the field is current already.
advance_result repeat_field(format_state& s, group_state& g) {
  --g.remaining;
  if (g.has_k) s.k = g.k;
  s.remaining = s.program[g.after_field - 1].repeat;
  s.field_seen = true;
  return advance_result::field;
}

// The walk up to the next field or the format end, with the skips on the
// way done. Kept out of the quick cases of format_advance, like the
// examination below.
[[gnu::noinline]] advance_result walk_to_field(format_state& s, const positioner& pos) {
  for (;;) {
    std::uint32_t columns = 0;
    switch (walk(s, &columns)) {
      case walk_stop::field: return advance_result::field;
      case walk_stop::format_end: return advance_result::format_end;
      case walk_stop::skip: pos.skip_right(pos.context, columns); break;
    }
  }
}

// A group asked to repeat that has not been looked at yet.
[[gnu::noinline]] advance_result examine_and_advance(format_state& s, const positioner& pos) {
  group_state& g = s.groups[s.depth - 1];
  examine_group(s.program, g);
  if (g.after_field == s.position) return repeat_field(s, g);
  return walk_to_field(s, pos);
}

}  // namespace

advance_result format_advance(format_state& s, const positioner& pos) {
  if (s.remaining >= 2) {
    --s.remaining;
    return advance_result::field;
  }
  if (s.depth > 0) {
    group_state& g = s.groups[s.depth - 1];
    if (g.remaining > 1) {
      if (g.examined != g.restart) return examine_and_advance(s, pos);
      if (g.after_field == s.position) return repeat_field(s, g);
    }
  }
  return walk_to_field(s, pos);
}

}  // namespace fmtio
