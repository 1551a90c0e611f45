// The plan of a format program: what format control does between one use of
// a field item and the next, written down once from the walk itself and then
// followed by every statement on the program. The walk depends on nothing
// but the program and the number of items taken so far (positioning moves
// the record, never the walk), so the steps from the statement's start form
// a short lead-in and a cycle that repeats for as long as items come: for
// (1P,(6E11.4)) one step into the first six fields and one step, a new
// record and six more fields, again and again. A program whose walk does
// not close its cycle within the plan's room is walked item by item, making
// each step the same way.
#pragma once

#include <cstdint>

#include "fmtio/format.h"
#include "runtime/catalogue.h"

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
};

inline constexpr int max_plan_steps = 16;

// Format control of one statement: the walk, the plan of the program it
// runs and where the statement is in it.
struct format_control {
  format_state walk;
  const format_item* planned;  // the program of the plan; null when none
  bool complete;               // the plan holds every step the program can take
  std::uint8_t length;         // steps in the plan
  std::uint8_t cycle_start;    // the step that follows the last one
  std::uint8_t next;           // the step the next walk takes
  std::uint64_t uses_left;     // uses of the current step's field, this one included
  const format_step* step;     // the current step
  format_step live;            // the step just walked, when the plan is not complete
  format_step steps[max_plan_steps];
};

// Resets format control for a new statement on the program, making the
// program's plan when it is not the one planned already.
void format_control_reset(format_control& fc, const format_item* program);

// The next step walked from the walk's state, for a plan that is not
// complete.
const format_step& format_walk_step(format_control& fc);

// The step of the next field: from the plan, or walked when the plan is not
// complete. The caller has used up the current step's field.
inline const format_step& format_next_step(format_control& fc) {
  if (!fc.complete) return format_walk_step(fc);
  const format_step* step = &fc.steps[fc.next];
  fc.next = fc.next + 1 == fc.length ? fc.cycle_start : static_cast<std::uint8_t>(fc.next + 1);
  fc.step = step;
  fc.uses_left = step->uses;
  return *step;
}

// Whether the current field still has uses left after this one.
inline bool format_uses_left(const format_control& fc) { return fc.uses_left >= 2; }

// Makes the current step that of the next item: the same one while its
// field has uses left, otherwise the next step, whose control items are
// carried out through the statement's own effects: skip(n) moves the record
// position n columns right, next_record() ends the record and begins the
// next, loop() fails the statement with the format loop diagnostic. The two
// return no_error or the error that ends the statement, and so does this.
template <typename Skip, typename NextRecord, typename Loop>
inline runtime::error_number format_take_step(format_control& fc, Skip skip, NextRecord next_record,
                                              Loop loop) {
  if (format_uses_left(fc)) {
    --fc.uses_left;
    return runtime::no_error;
  }
  const format_step& step = format_next_step(fc);
  if (step.skip_before != 0) skip(step.skip_before);
  if (step.failure == loop_failure::before_record) return loop();
  if (step.new_record) {
    if (runtime::error_number err = next_record()) return err;
    if (step.skip_after != 0) skip(step.skip_after);
  }
  if (step.failure == loop_failure::after_record) return loop();
  return runtime::no_error;
}

// The columns that the end of the item list skips: the control items before
// the next field item or the format end (no new record is begun). Nothing
// when the current field has uses left.
std::uint64_t format_end_of_list_skip(format_control& fc);

// The new records that the next `items` items of the statement begin, as
// format control takes them from where it stands: its state is a copy, and
// nothing is skipped or read. -1 when a format loop would fail the
// statement before the last of them. The cycle of a complete plan is
// counted whole times at once, so that a table of any length costs a walk
// through the plan at the most.
std::int64_t format_records_ahead(format_control fc, std::uint64_t items);

}  // namespace fmtio
