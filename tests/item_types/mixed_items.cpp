// A statement handed items of the other direction: a value to be written
// given to a READ (RELERR_ITEMS_PROBE 1), or a variable to be read given to
// a WRITE (2), must be refused by the compiler at that call. With 0 each
// statement gets its own items and the file builds, which shows that the
// refusal is the call's and nothing else's.
#include <cstdint>
#include <span>

#include "fmtio/statement.h"

namespace {

constexpr fmtio::format_item one_integer_program[] = {fmtio::fmt::start(), fmtio::fmt::integer(1, 4),
                                                      fmtio::fmt::end()};
constexpr fmtio::format_plan one_integer = fmtio::plan_format(one_integer_program);

}  // namespace

int mixed_items_probe() {
  std::int32_t value = 0;
  const fmtio::input_item into = fmtio::input_item::read_integer(value);
  const fmtio::output_item from = fmtio::output_item::write_integer(value);
  const std::span<const fmtio::input_item> to_read{&into, 1};
  const std::span<const fmtio::output_item> to_write{&from, 1};
  fmtio::statement_context ctx;
#if RELERR_ITEMS_PROBE == 0
  fmtio::read_formatted(ctx, 1, one_integer, to_read, fmtio::mark::end_of_list);
  fmtio::write_formatted(2, one_integer, to_write);
  return 0;
#elif RELERR_ITEMS_PROBE == 1
  (void)to_read;
  fmtio::read_formatted(ctx, 1, one_integer, to_write, fmtio::mark::end_of_list);
  return 0;
#else
  (void)to_write;
  fmtio::write_formatted(2, one_integer, to_read);
  return 0;
#endif
}
