// Format control, counting ahead: the records that a number of items would
// begin, over the plan's steps, its cycle whole times at once.
#include "fmtio/format/format_control.h"

namespace fmtio {

std::int64_t format_records_ahead(format_control fc, std::uint64_t items) {
  // The current field's uses after the one taken come first.
  const std::uint64_t current = format_uses_left(fc) ? fc.uses_left - 1 : 0;
  if (items <= current) return 0;
  items -= current;
  const format_plan& p = *fc.plan;
  std::int64_t records = 0;
  bool cycles_counted = false;
  while (items > 0) {
    if (fc.next == p.cycle_start && !cycles_counted) {
      // Whole cycles but the last, which may end inside and is taken step
      // by step like the lead-in.
      std::uint64_t uses = 0;
      std::int64_t begun = 0;
      bool fails = false;
      for (int t = p.cycle_start; t < p.length; ++t) {
        uses += p.steps[t].uses;
        begun += p.steps[t].new_record ? 1 : 0;
        fails = fails || p.steps[t].failure != loop_failure::none;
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
