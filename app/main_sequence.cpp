// The main sequence: the whole of the program's own logic. Ask for the input
// and output file names, read the point count and the two tables (energy
// with cross section, then energy with absolute error), compute each
// relative error in per cent, write the count, the header and one row per
// point, and stop (with the column check's status when it is asked for and
// found fields that look shifted). It checks two things itself: the
// processor's division, before anything else (the division check, whose 201
// ends the run on a flawed divider unless the switch that allows one is
// set), and the memory for the tables, whose columns grow as their values
// come (41, insufficient virtual memory, ends the run when one cannot).
// Every statement reports its own failure and ends the run.
#include "app/main_sequence.h"

#include <cstdint>

#include "app/formats.h"
#include "app/point_array.h"
#include "fmtio/input/column_check.h"
#include "fmtio/input/input_location.h"
#include "fmtio/statement.h"
#include "runtime/diagnostics/catalogue.h"
#include "runtime/diagnostics/diagnostics.h"
#include "runtime/lifecycle/exit_handler.h"
#include "runtime/lifecycle/startup.h"
#include "runtime/lifecycle/stop.h"

namespace app {
namespace {

using fmtio::input_item;
using fmtio::output_item;
using fmtio::mark;

point_array energy;
point_array sigma;
point_array sigma_error;
point_array rel_error;
std::int32_t point_count = 0;
char file_name[80];

// The units of the two files: the tables are read from one, the results
// written to the other.
constexpr std::int32_t input_file_unit = 1;
constexpr std::int32_t output_file_unit = 2;

constexpr char input_prompt[] = "THE INPUT FILE NAME";
constexpr char output_prompt[] = "THE OUTPUT FILE NAME";
constexpr char table_header[] = "   En(MeV)     SIGMA    S-ERROR  REL ERROR(%) ";

// A table column made to hold its first points (a group of points at a
// time, as their values come, or the computed column at once) goes on; one
// that could not be ends the run with the no-memory diagnostic.
void end_run_unless_extended(bool extended) {
  if (!extended) runtime::issue_diagnostic(runtime::msg::no_memory, 0);
}

void prompt(const char* text, std::int32_t length) {
  const output_item it = output_item::write_chars(text, length);
  fmtio::write_list_directed(fmtio::console_output_unit, {&it, 1});
}

void read_name(fmtio::statement_context& ctx) {
  const input_item it = input_item::read_chars(file_name, sizeof file_name);
  ctx.clear();
  fmtio::announce_read({fmtio::read_purpose::role::items, 0, 1, 0});
  fmtio::read_formatted(ctx, fmtio::console_input_unit, name_format, {&it, 1}, mark::end_of_list);
}

// The whole name buffer, blanks after the name included.
void open_named_file(std::int32_t unit, fmtio::open_status status) {
  fmtio::open_unit(unit, {file_name, sizeof file_name}, status);
}

void skip_record(fmtio::statement_context& ctx) {
  ctx.clear();
  fmtio::read_list_directed(ctx, input_file_unit);
}

// The points whose items go to a table's statement in one call.
constexpr std::int64_t points_per_call = 64;

// One statement of 2N items, alternating energy and second value, so that
// reversion moves on to a new record after every six values. The items go
// in groups, one call for each group of points. The statement is told
// which table it reads and its count only so that a file that ends too
// soon, or a count that sends the read into text, can be shown where.
void read_table(fmtio::statement_context& ctx, int table, std::int64_t n, point_array& second) {
  ctx.clear();
  fmtio::announce_read(fmtio::table_read(table, n));
  fmtio::read_formatted(ctx, input_file_unit, pairs_format, {}, mark::more_items);
  input_item group[2 * points_per_call];
  for (std::int64_t first = 1; first <= n; first += points_per_call) {
    const std::int64_t last = n - first < points_per_call ? n : first + points_per_call - 1;
    // Both columns reach the group's last point before any address in the
    // group is taken, so that none of them moves while the group is read.
    end_run_unless_extended(energy.extend_to(static_cast<std::size_t>(last)));
    end_run_unless_extended(second.extend_to(static_cast<std::size_t>(last)));
    float* const e = &energy[static_cast<std::size_t>(first - 1)];
    float* const v = &second[static_cast<std::size_t>(first - 1)];
    std::size_t count = 0;
    for (std::int64_t i = 0; i <= last - first; ++i) {
      group[count++] = input_item::read_real(e[i]);
      group[count++] = input_item::read_real(v[i]);
    }
    fmtio::read_more(ctx, {group, count}, mark::more_items);
  }
  fmtio::read_more(ctx, {}, mark::end_of_list);
}

}  // namespace

void main_sequence() {
  runtime::check_floating_division();
  // No reentrancy mode is set here: the statements run on this thread only,
  // and what another thread may do at the same time (end the run on a
  // console event) is kept apart by the unit claims and the I/O gate.

  fmtio::statement_context ctx;
  prompt(input_prompt, sizeof input_prompt - 1);
  read_name(ctx);
  open_named_file(input_file_unit, fmtio::open_status::old);
  prompt(output_prompt, sizeof output_prompt - 1);
  read_name(ctx);
  open_named_file(output_file_unit, fmtio::open_status::unknown);

  skip_record(ctx);
  {
    const input_item it = input_item::read_integer(point_count);
    ctx.clear();
    fmtio::announce_read({fmtio::read_purpose::role::count, 0, 1, 0});
    fmtio::read_formatted(ctx, input_file_unit, count_in_format, {&it, 1}, mark::end_of_list);
  }
  skip_record(ctx);
  // The count is read once; 2N is formed in 64 bits.
  const std::int64_t n = point_count;
  read_table(ctx, 1, n, sigma);
  skip_record(ctx);
  read_table(ctx, 2, n, sigma_error);

  // Double-precision quotient and product, one rounding to single when
  // stored; a zero divisor gives an infinity or a NaN and the run goes on.
  // Both tables are whole here, so the column is made at once, and the
  // loop stores each of its values.
  if (n > 0) end_run_unless_extended(rel_error.extend_unset(static_cast<std::size_t>(n)));
  for (std::int64_t i = 1; i <= n; ++i) {
    const auto at = static_cast<std::size_t>(i - 1);
    double q = static_cast<double>(sigma_error[at]) / static_cast<double>(sigma[at]);
    double p = q * 100.0;
    rel_error[at] = static_cast<float>(p);
  }

  {
    const output_item it = output_item::write_integer(point_count);
    fmtio::write_formatted(output_file_unit, count_out_format, {&it, 1});
  }
  {
    const output_item it = output_item::write_chars(table_header, sizeof table_header - 1);
    fmtio::write_formatted(output_file_unit, name_format, {&it, 1});
  }
  for (std::int64_t i = 1; i <= n; ++i) {
    const std::size_t at = static_cast<std::size_t>(i - 1);
    // The four items of a row in one call, the statement whole in it.
    const output_item row[] = {output_item::write_real(energy[at]), output_item::write_real(sigma[at]),
                               output_item::write_real(sigma_error[at]),
                               output_item::write_real(rel_error[at])};
    fmtio::write_formatted(output_file_unit, row_format, row);
  }

  // With the column check on, fields that look shifted or cut are reported
  // now, and the run ends with a status of its own.
  if (const int status = fmtio::report_column_findings()) runtime::exit_run(&status);
  runtime::stop_run();
}

}  // namespace app
