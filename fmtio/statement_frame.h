// The frame of every READ and WRITE, written once for both directions: the
// begin (the unit claimed and connected on its first use, the context naming
// it, then the direction's own start), the transfer loop over one sequence
// of items, the end of the list (the direction's own finish, then the claim
// ends and the context is cleared) and the failure, which
// fail_statement(ctx, id) makes the same for both. A direction is a type
// with
//   item                      the items it takes;
//   kind                      the statement kind it claims the unit for;
//   start(ctx, c)             what the statement does once it has the unit;
//   transfer(ctx, c, items, taken)
//                             the items at the front of `items` (one at
//                             least) that one format step takes: the step,
//                             its fields and their record; *taken says how
//                             many;
//   finish(ctx, c)            what the end of the list does to the record;
// each returning no_error or the error number of the failure it reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "fmtio/statement.h"
#include "fmtio/units/unit.h"

namespace fmtio {

template <typename Direction>
error_number begin_statement(statement_context& ctx, std::int32_t unit, const Direction& d) {
  connection* c = nullptr;
  if (error_number err = claim_and_connect(unit, Direction::kind, &c)) return err;
  ctx.claimed = c;
  return d.start(ctx, c);
}

// The items of one call; the statement ends when the list does. A context
// whose statement has ended takes nothing.
template <typename Direction>
error_number transfer_items(statement_context& ctx, std::span<const typename Direction::item> list,
                            mark m, const Direction& d) {
  connection* const c = ctx.claimed;
  if (!c) return no_error;
  for (std::size_t at = 0; at < list.size();) {
    std::size_t taken = 0;
    if (error_number err = d.transfer(ctx, c, list.subspan(at), &taken)) return err;
    at += taken;
  }
  if (m == mark::more_items) return no_error;
  if (error_number err = d.finish(ctx, c)) return err;
  release_unit(c);
  ctx.clear();
  return no_error;
}

// A statement whole in one call: begun, every item, ended.
template <typename Direction>
error_number run_statement(std::int32_t unit, std::span<const typename Direction::item> list,
                           const Direction& d) {
  statement_context ctx;
  if (error_number err = begin_statement(ctx, unit, d)) return err;
  return transfer_items(ctx, list, mark::end_of_list, d);
}

}  // namespace fmtio
