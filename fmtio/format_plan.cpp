// The plan of a format program, made by format control's own walk: each
// step is one walk to the next field item (across the format end and the new
// record when the walk meets it), with the skips on the way added up and the
// field's repeat count taken as its uses. After every step the walk's state
// is compared with the states that began the steps before it; the first
// match closes the cycle, since the same state walks the same steps from
// there on. A program is constant data, known by its address: the plan of
// the last program a unit ran is kept for its next statement.
// The records that a number of items would begin are counted over the
// same steps, the cycle whole times at once.
#include "fmtio/format_plan.h"

namespace fmtio {
namespace {

void add_skip(void* context, std::uint32_t n) { *static_cast<std::uint64_t*>(context) += n; }

// One step from the walk's state. The walk is left after the field's last
// use, so that the next step walks on from there.
void walk_step(format_state& s, format_step* out) {
  *out = format_step{};
  if (format_advance(s, positioner{add_skip, &out->skip_before}) == advance_result::format_end) {
    if (!s.field_seen) {
      out->failure = loop_failure::before_record;
      return;
    }
    out->new_record = true;
    if (format_advance(s, positioner{add_skip, &out->skip_after}) == advance_result::format_end) {
      out->failure = loop_failure::after_record;
      return;
    }
  }
  out->f = s.current;
  // A field given a repeat count of 0 is used once, as the walk hands it out.
  out->uses = s.remaining > 1 ? s.remaining : 1;
  out->scale = static_cast<std::int8_t>(s.scale);
  s.remaining = 0;
}

// Whether two states of the walk take the same steps from here on.
bool same_walk(const format_state& a, const format_state& b) {
  if (a.position != b.position || a.reversion != b.reversion || a.remaining != b.remaining ||
      a.scale != b.scale || a.depth != b.depth || a.field_seen != b.field_seen ||
      a.current.kind != b.current.kind || a.current.width != b.current.width ||
      a.current.digits != b.current.digits || a.current.exponent_digits != b.current.exponent_digits)
    return false;
  for (int i = 0; i < a.depth; ++i)
    if (a.groups[i].remaining != b.groups[i].remaining || a.groups[i].restart != b.groups[i].restart)
      return false;
  return true;
}

// Steps that follow one another with nothing between them, the same field
// under the same scale factor, are one step of their uses added up: (4E11.4)
// and 4(E11.4) take the same four items with nothing in between. The lead-in
// and the cycle are joined within themselves only, so that the cycle still
// begins where it began.
void join_steps(format_control& fc) {
  int kept = 0;
  int cycle_start = fc.cycle_start;
  for (int t = 0; t < fc.length; ++t) {
    const format_step& step = fc.steps[t];
    if (kept > 0 && t != fc.cycle_start && step.skip_before == 0 && !step.new_record &&
        step.failure == loop_failure::none) {
      format_step& last = fc.steps[kept - 1];
      if (last.failure == loop_failure::none && last.scale == step.scale && last.f.kind == step.f.kind &&
          last.f.width == step.f.width && last.f.digits == step.f.digits && last.f.exponent_digits == step.f.exponent_digits) {
        last.uses += step.uses;
        continue;
      }
    }
    if (t == fc.cycle_start) cycle_start = kept;
    fc.steps[kept++] = step;
  }
  fc.length = static_cast<std::uint8_t>(kept);
  fc.cycle_start = static_cast<std::uint8_t>(cycle_start);
}

// A cycle may be followed from any of its steps: it is turned to begin at
// its new record, the steps before that taken into the lead-in, so that the
// steps of one record join into one. (4(1PE11.4)) then plans as four fields,
// then a new record and four fields again, where it was one field, then
// three, then a new record and one.
void begin_cycle_at_new_record(format_control& fc) {
  const int start = fc.cycle_start;
  const int length = fc.length - start;
  int turn = 0;
  while (turn < length && !fc.steps[start + turn].new_record) ++turn;
  if (turn == 0 || turn == length || fc.length + turn > max_plan_steps) return;
  // The lead-in gains the cycle's first `turn` steps; the cycle then runs
  // from its step `turn` round to them again.
  for (int i = 0; i < turn; ++i) fc.steps[fc.length + i] = fc.steps[start + i];
  fc.cycle_start = static_cast<std::uint8_t>(start + turn);
  fc.length = static_cast<std::uint8_t>(fc.length + turn);
}

void make_plan(format_control& fc, const format_item* program) {
  fc.planned = program;
  fc.complete = false;
  fc.length = 0;
  fc.cycle_start = 0;
  format_state s{};
  format_reset(s, program);
  format_state began[max_plan_steps];
  for (int t = 0; t < max_plan_steps; ++t) {
    began[t] = s;
    walk_step(s, &fc.steps[t]);
    fc.length = static_cast<std::uint8_t>(t + 1);
    // A failing step ends every statement that reaches it.
    if (fc.steps[t].failure != loop_failure::none) {
      fc.cycle_start = static_cast<std::uint8_t>(t);
      fc.complete = true;
      join_steps(fc);
      return;
    }
    for (int j = 0; j <= t; ++j) {
      if (same_walk(s, began[j])) {
        fc.cycle_start = static_cast<std::uint8_t>(j);
        fc.complete = true;
        begin_cycle_at_new_record(fc);
        join_steps(fc);
        return;
      }
    }
  }
}

}  // namespace

void format_control_reset(format_control& fc, const format_item* program) {
  if (fc.planned != program) make_plan(fc, program);
  fc.next = 0;
  fc.uses_left = 0;
  fc.step = nullptr;
  if (!fc.complete) format_reset(fc.walk, program);
}

const format_step& format_walk_step(format_control& fc) {
  walk_step(fc.walk, &fc.live);
  fc.step = &fc.live;
  fc.uses_left = fc.live.uses;
  return fc.live;
}

std::uint64_t format_end_of_list_skip(format_control& fc) {
  if (format_uses_left(fc)) return 0;
  if (fc.complete) return fc.steps[fc.next].skip_before;
  format_step ahead;
  walk_step(fc.walk, &ahead);
  return ahead.skip_before;
}

std::int64_t format_records_ahead(format_control fc, std::uint64_t items) {
  // The current field's uses after the one taken come first.
  const std::uint64_t current = fc.uses_left > 1 ? fc.uses_left - 1 : 0;
  if (items <= current) return 0;
  items -= current;
  std::int64_t records = 0;
  bool cycles_counted = false;
  while (items > 0) {
    if (fc.complete && fc.next == fc.cycle_start && !cycles_counted) {
      // Whole cycles but the last, which may end inside and is taken step
      // by step like the lead-in.
      std::uint64_t uses = 0;
      std::int64_t begun = 0;
      bool fails = false;
      for (int t = fc.cycle_start; t < fc.length; ++t) {
        uses += fc.steps[t].uses;
        begun += fc.steps[t].new_record ? 1 : 0;
        fails = fails || fc.steps[t].failure != loop_failure::none;
      }
      if (!fails && uses > 0) {
        const std::uint64_t whole = (items - 1) / uses;
        records += static_cast<std::int64_t>(whole) * begun;
        items -= whole * uses;
      }
      cycles_counted = true;
    }
    const format_step& step = format_next_step(fc);
    if (step.failure == loop_failure::before_record) return -1;
    if (step.new_record) ++records;
    if (step.failure == loop_failure::after_record) return -1;
    items -= step.uses < items ? step.uses : items;
  }
  return records;
}

}  // namespace fmtio
