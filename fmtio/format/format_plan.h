// The plan of a format program: what format control does between one use of
// a field item and the next, made once by walking the program and then
// followed by every statement on it. The walk is the one place where the
// rules of format control are carried out: a group runs its repeat count;
// format_start and the last outermost group_start met set the reversion
// point, so that (2(I2),3(E11.4)) reverts to the E group; the scale factor
// stays in force until the next scale_factor item, through groups and
// reversion; format_end sends control back to the reversion point and the
// record ends. The walk depends on nothing but the program and the number
// of items taken so far (positioning moves the record, never the walk), so
// the steps from the statement's start form a short lead-in and a cycle that
// repeats for as long as items come: for (1P,(6E11.4)) one step into the
// first six fields and one step, a new record and six more fields, again
// and again. The planner is constexpr: the program's own formats are
// planned by the compiler, which also checks that each plan closes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fmtio/format/format.h"

namespace fmtio {

// A format end with no field since the last format start: the statement
// fails, before the new record or just after it.
enum class loop_failure : std::uint8_t { none, before_record, after_record };

// One step: the control items from the end of the previous field's uses to
// the next field item, and that field. Consecutive skips add up: skipping m
// columns then n columns moves the record position exactly as skipping m + n
// does, on input (where the position stops at the record end and the rest
// counts as skipped) as on output.
struct format_step {
  std::uint64_t skip_before;  // columns skipped before the field or the format end
  std::uint64_t skip_after;   // columns skipped in the new record before the field
  field f;
  std::uint64_t uses;  // data items the field takes, one at least
  std::int8_t scale;   // the scale factor in force for the field
  bool new_record;     // the format end was reached: the record ends first
  loop_failure failure;
  // What the planner says once so that a statement need not work it out
  // at every step: whether the step does more than take its field (any of
  // the three above), and the step that follows it.
  bool controls;
  std::uint8_t following;
};

inline constexpr int max_plan_steps = 16;
inline constexpr int max_group_depth = 8;

// The steps of a program: a lead-in, then steps[cycle_start..length) again
// and again. A plan that does not close holds the first max_plan_steps
// steps only; statements take closed plans alone.
struct format_plan {
  bool closes;
  std::uint8_t length;
  std::uint8_t cycle_start;
  format_step steps[max_plan_steps];
};

namespace planner {

// Where the walk stands between two steps: the field last met has had all
// its uses, so that nothing else decides the steps that follow.
struct walk_state {
  std::size_t position;   // the next item to execute
  std::size_t reversion;  // where control resumes after format_end
  int scale;
  int depth;
  struct group_state {
    std::uint32_t remaining;
    std::size_t restart;
  } groups[max_group_depth];
  bool field_seen;  // a field since the last format_start

  constexpr bool operator==(const walk_state& o) const {
    if (position != o.position || reversion != o.reversion || scale != o.scale ||
        depth != o.depth || field_seen != o.field_seen)
      return false;
    for (int i = 0; i < depth; ++i)
      if (groups[i].remaining != o.groups[i].remaining || groups[i].restart != o.groups[i].restart)
        return false;
    return true;
  }
};

enum class walk_stop { field, format_end };

// The walk from the state up to the next field item, which it takes into
// `out` with all its uses, or to the format end; the skips on the way are
// added to *columns.
constexpr walk_stop walk(const format_item* program, walk_state& s, std::uint64_t* columns,
                         format_step& out) {
  for (;;) {
    const format_item& it = program[s.position++];
    switch (it.kind) {
      case format_kind::integer_field:
      case format_kind::exponent_field:
      case format_kind::character_field:
        s.field_seen = true;
        out.f = field{it.kind, it.width, it.digits, it.exponent_digits};
        // A field given a repeat count of 0 is used once.
        out.uses = it.repeat > 1 ? it.repeat : 1;
        out.scale = static_cast<std::int8_t>(s.scale);
        return walk_stop::field;
      case format_kind::group_end:
        if (s.depth > 0) {
          auto& g = s.groups[s.depth - 1];
          if (g.remaining <= 1) {
            --s.depth;
          } else {
            --g.remaining;
            s.position = g.restart;
          }
        }
        break;
      case format_kind::scale_factor: s.scale = it.scale; break;
      case format_kind::format_start:
        s.reversion = s.position - 1;
        s.field_seen = false;
        break;
      case format_kind::group_start:
        // Groups nested deeper than the table holds run once.
        if (s.depth < max_group_depth) {
          if (s.depth == 0) s.reversion = s.position - 1;
          s.groups[s.depth] = {it.repeat, s.position};
          ++s.depth;
        }
        break;
      case format_kind::skip_right: *columns += it.width; break;
      case format_kind::format_end:
        s.depth = 0;
        s.position = s.reversion;
        return walk_stop::format_end;
    }
  }
}

// One step from the state: to the next field, across the format end and
// the new record when the walk meets it.
constexpr format_step walk_step(const format_item* program, walk_state& s) {
  format_step out{};
  if (walk(program, s, &out.skip_before, out) == walk_stop::field) return out;
  if (!s.field_seen) {
    out.failure = loop_failure::before_record;
    return out;
  }
  out.new_record = true;
  if (walk(program, s, &out.skip_after, out) == walk_stop::format_end)
    out.failure = loop_failure::after_record;
  return out;
}

constexpr bool same_field_and_scale(const format_step& a, const format_step& b) {
  return a.scale == b.scale && a.f.kind == b.f.kind && a.f.width == b.f.width &&
         a.f.digits == b.f.digits && a.f.exponent_digits == b.f.exponent_digits;
}

// Steps that follow one another with nothing between them, the same field
// under the same scale factor, are one step of their uses added up: (4E11.4)
// and 4(E11.4) take the same four items with nothing in between. The lead-in
// and the cycle are joined within themselves only, so that the cycle still
// begins where it began.
constexpr void join_steps(format_plan& p) {
  int kept = 0;
  int cycle_start = p.cycle_start;
  for (int t = 0; t < p.length; ++t) {
    const format_step step = p.steps[t];
    if (kept > 0 && t != p.cycle_start && step.skip_before == 0 && !step.new_record &&
        step.failure == loop_failure::none) {
      format_step& last = p.steps[kept - 1];
      if (last.failure == loop_failure::none && same_field_and_scale(last, step)) {
        last.uses += step.uses;
        continue;
      }
    }
    if (t == p.cycle_start) cycle_start = kept;
    p.steps[kept++] = step;
  }
  p.length = static_cast<std::uint8_t>(kept);
  p.cycle_start = static_cast<std::uint8_t>(cycle_start);
}

// A cycle may be followed from any of its steps: it is turned to begin at
// its new record, the steps before that taken into the lead-in, so that the
// steps of one record join into one. (4(1PE11.4)) then plans as four fields,
// then a new record and four fields again, where it was one field, then
// three, then a new record and one.
constexpr void begin_cycle_at_new_record(format_plan& p) {
  const int start = p.cycle_start;
  const int length = p.length - start;
  int turn = 0;
  while (turn < length && !p.steps[start + turn].new_record) ++turn;
  if (turn == 0 || turn == length || p.length + turn > max_plan_steps) return;
  // The lead-in gains the cycle's first `turn` steps; the cycle then runs
  // from its step `turn` round to them again.
  for (int i = 0; i < turn; ++i) p.steps[p.length + i] = p.steps[start + i];
  p.cycle_start = static_cast<std::uint8_t>(start + turn);
  p.length = static_cast<std::uint8_t>(p.length + turn);
}

// Marks the steps that do more than take their field, and the step that
// follows each: the next one, or the cycle's first after the last.
constexpr void mark_steps(format_plan& p) {
  for (int t = 0; t < p.length; ++t) {
    format_step& step = p.steps[t];
    step.controls = step.skip_before != 0 || step.new_record || step.failure != loop_failure::none;
    step.following = static_cast<std::uint8_t>(t + 1 == p.length ? p.cycle_start : t + 1);
  }
}

}  // namespace planner

// The plan of a program, by its walk. After every step the walk's state is
// compared with the states that began the steps before it; the first match
// closes the cycle, since the same state walks the same steps from there on.
// A failing step ends every statement that reaches it, and closes the plan
// on itself.
constexpr format_plan plan_format(const format_item* program) {
  format_plan p{};
  planner::walk_state s{};
  planner::walk_state began[max_plan_steps]{};
  for (int t = 0; t < max_plan_steps; ++t) {
    began[t] = s;
    p.steps[t] = planner::walk_step(program, s);
    p.length = static_cast<std::uint8_t>(t + 1);
    if (p.steps[t].failure != loop_failure::none) {
      p.cycle_start = static_cast<std::uint8_t>(t);
      p.closes = true;
      planner::join_steps(p);
      planner::mark_steps(p);
      return p;
    }
    for (int j = 0; j <= t; ++j) {
      if (s == began[j]) {
        p.cycle_start = static_cast<std::uint8_t>(j);
        p.closes = true;
        planner::begin_cycle_at_new_record(p);
        planner::join_steps(p);
        planner::mark_steps(p);
        return p;
      }
    }
  }
  planner::mark_steps(p);
  return p;
}

}  // namespace fmtio
