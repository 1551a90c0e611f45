// Format control of one running statement: where the statement is in the
// plan of its format program, and the step each data item takes. The rules
// of format control are the planner's (format_plan.h); this follows the
// steps it wrote down, carrying out each step's control items through the
// statement's own effects on its record.
#pragma once

#include <cstdint>

#include "fmtio/format/format_plan.h"
#include "runtime/diagnostics/catalogue.h"

namespace fmtio {

struct format_control {
  const format_plan* plan;     // the statement's plan; closed
  std::uint8_t next;           // the step the next field takes
  std::uint64_t uses_left;     // uses of the current step's field, this one included
  const format_step* step;     // the current step
};

// Resets format control for a new statement on the plan.
inline void format_control_reset(format_control& fc, const format_plan& plan) {
  fc = format_control{&plan, 0, 0, nullptr};
}

// Whether the current field still has uses left after this one.
inline bool format_uses_left(const format_control& fc) { return fc.uses_left >= 2; }

// The step of the next field. The caller has used up the current step's
// field.
inline const format_step& format_next_step(format_control& fc) {
  const format_step* step = &fc.plan->steps[fc.next];
  fc.next = step->following;
  fc.step = step;
  fc.uses_left = step->uses;
  return *step;
}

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
  if (!step.controls) return runtime::no_error;
  if (step.skip_before != 0) skip(step.skip_before);
  if (step.failure == loop_failure::before_record) return loop();
  if (step.new_record) {
    if (runtime::error_number err = next_record()) return err;
    if (step.skip_after != 0) skip(step.skip_after);
  }
  if (step.failure == loop_failure::after_record) return loop();
  return runtime::no_error;
}

// The items, of the `wanted` that come next (one at least), that the
// current step's field takes one after another from the one that
// format_take_step gave it: as many as its uses left allow, with no
// control item between them. They are counted as used; the last of them is
// the current one after.
inline std::uint64_t format_take_uses(format_control& fc, std::uint64_t wanted) {
  const std::uint64_t n = wanted < fc.uses_left ? wanted : fc.uses_left;
  fc.uses_left -= n - 1;
  return n;
}

// The columns that the end of the item list skips: the control items before
// the next field item or the format end (no new record is begun). Nothing
// when the current field has uses left.
inline std::uint64_t format_end_of_list_skip(const format_control& fc) {
  return format_uses_left(fc) ? 0 : fc.plan->steps[fc.next].skip_before;
}

// The new records that the next `items` items of the statement begin, as
// format control takes them from where it stands: its state is a copy, and
// nothing is skipped or read. -1 when a format loop would fail the
// statement before the last of them. The cycle is counted whole times at
// once, so that a table of any length costs a walk through the plan at the
// most.
std::int64_t format_records_ahead(format_control fc, std::uint64_t items);

}  // namespace fmtio
