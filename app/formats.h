// The five format programs of the program, as constant data, with the file
// layouts they make, and their plans, made by the compiler: the console
// answers (A), the point count in columns 56-66 of the second input line
// (55X,I11), the tables of six 11-column fields a line under scale factor 1
// (1P,(6E11.4)), the count record of the output (29X,I4) and the
// four-column rows (4(1PE11.4)). Statements take the plans; a program whose
// plan did not close would not compile.
#pragma once

#include "fmtio/format/format.h"
#include "fmtio/format/format_plan.h"

namespace app {

namespace program {

namespace fmt = fmtio::fmt;

// (A)
inline constexpr fmtio::format_item name[] = {fmt::start(), fmt::character(1), fmt::end()};

// (55X,I11)
inline constexpr fmtio::format_item count_in[] = {fmt::start(), fmt::skip(55), fmt::integer(1, 11),
                                                  fmt::end()};

// (1P,(6E11.4)): reversion goes back to the group, so every further record
// gives six more fields under the scale factor already in force.
inline constexpr fmtio::format_item pairs[] = {
    fmt::start(), fmt::scale(1), fmt::group(1), fmt::exponent(6, 11, 4), fmt::group_end(),
    fmt::end()};

// (29X,I4)
inline constexpr fmtio::format_item count_out[] = {fmt::start(), fmt::skip(29), fmt::integer(1, 4),
                                                   fmt::end()};

// (4(1PE11.4))
inline constexpr fmtio::format_item row[] = {
    fmt::start(), fmt::group(4), fmt::scale(1), fmt::exponent(1, 11, 4), fmt::group_end(),
    fmt::end()};

}  // namespace program

inline constexpr fmtio::format_plan name_format = fmtio::plan_format(program::name);
inline constexpr fmtio::format_plan count_in_format = fmtio::plan_format(program::count_in);
inline constexpr fmtio::format_plan pairs_format = fmtio::plan_format(program::pairs);
inline constexpr fmtio::format_plan count_out_format = fmtio::plan_format(program::count_out);
inline constexpr fmtio::format_plan row_format = fmtio::plan_format(program::row);

static_assert(name_format.closes && count_in_format.closes && pairs_format.closes &&
                  count_out_format.closes && row_format.closes,
              "each format program's plan closes");

}  // namespace app
