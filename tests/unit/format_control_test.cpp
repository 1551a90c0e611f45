// Format control on the program's own format programs: how many records a
// statement of n items consumes, the scale factor in force after reversion,
// and what the end of the item list executes; and on groups of one field,
// which repeat without a walk of the program.
#include <gtest/gtest.h>

#include <vector>

#include "app/formats.h"
#include "fmtio/format.h"

namespace {

using fmtio::advance_result;
using fmtio::format_kind;

// Drives format control as a statement driver does and counts what it does.
struct driver {
  fmtio::format_state s{};
  int records = 1;  // the begin call makes the first record current
  std::vector<unsigned> skips;
  std::vector<int> scale_at_field;
  std::vector<format_kind> kinds;

  static void skip(void* ctx, std::uint32_t n) { static_cast<driver*>(ctx)->skips.push_back(n); }
  fmtio::positioner pos() { return {skip, this}; }

  explicit driver(const fmtio::format_item* program) { fmtio::format_reset(s, program); }

  void transfer() {
    if (fmtio::format_advance(s, pos()) == advance_result::format_end) {
      ASSERT_TRUE(s.field_seen);
      ++records;
      ASSERT_EQ(fmtio::format_advance(s, pos()), advance_result::field);
    }
    scale_at_field.push_back(s.k);
    kinds.push_back(s.current.kind);
  }
  void end_of_list() {
    if (!fmtio::format_repeats_left(s)) fmtio::format_advance(s, pos());
  }
};

TEST(FormatControl, PairsFormatConsumesOneRecordPerSixItems) {
  struct row {
    int items;
    int records;
  };
  for (row c : {row{0, 1}, row{2, 1}, row{6, 1}, row{8, 2}, row{12, 2}, row{13, 3}, row{20000, 3334}}) {
    SCOPED_TRACE(c.items);
    driver d(app::pairs_format);
    for (int i = 0; i < c.items; ++i) d.transfer();
    d.end_of_list();
    EXPECT_EQ(d.records, c.records);
  }
}

TEST(FormatControl, ScaleFactorStaysInForceThroughReversion) {
  driver d(app::pairs_format);
  for (int i = 0; i < 14; ++i) d.transfer();
  ASSERT_EQ(d.scale_at_field.size(), 14u);
  for (int k : d.scale_at_field) EXPECT_EQ(k, 1);
  EXPECT_EQ(d.s.current.kind, format_kind::exponent_field);
  EXPECT_EQ(d.s.current.w, 11u);
  EXPECT_EQ(d.s.current.d, 4);
}

TEST(FormatControl, RowFormatWritesFourFieldsInOneRecord) {
  driver d(app::row_format);
  for (int i = 0; i < 4; ++i) d.transfer();
  d.end_of_list();
  EXPECT_EQ(d.records, 1);
  EXPECT_EQ(d.scale_at_field, (std::vector<int>{1, 1, 1, 1}));
}

TEST(FormatControl, EndOfListExecutesControlItemsBeforeTheNextField) {
  // An empty list on (55X,I11) still executes the skip; a full one stops
  // at format_end without a new record.
  driver empty(app::count_in_format);
  empty.end_of_list();
  EXPECT_EQ(empty.skips, (std::vector<unsigned>{55}));
  EXPECT_EQ(empty.records, 1);

  driver one(app::count_in_format);
  one.transfer();
  one.end_of_list();
  EXPECT_EQ(one.skips, (std::vector<unsigned>{55}));
  EXPECT_EQ(one.records, 1);
}

TEST(FormatControl, ReversionToFormatStartRepeatsTheSkip) {
  driver d(app::count_out_format);
  d.transfer();
  d.transfer();
  EXPECT_EQ(d.records, 2);
  EXPECT_EQ(d.skips, (std::vector<unsigned>{29, 29}));
}

TEST(FormatControl, AProgramWithoutFieldReachesFormatEndWithNothingSeen) {
  constexpr fmtio::format_item no_field[] = {fmtio::fmt::start(), fmtio::fmt::skip(3),
                                             fmtio::fmt::end()};
  driver d(no_field);
  EXPECT_EQ(fmtio::format_advance(d.s, d.pos()), advance_result::format_end);
  EXPECT_FALSE(d.s.field_seen);
}

namespace fmt = fmtio::fmt;
constexpr format_kind E = format_kind::exponent_field;
constexpr format_kind I = format_kind::integer_field;

TEST(FormatControl, AGroupOfOneFieldPassesItsScaleFactorsEachTime) {
  // (3(1P,E11.4,2P),I4): the scale factor after the field is passed on the
  // way back, the one before it wins; leaving the group keeps the last.
  constexpr fmtio::format_item program[] = {fmt::start(),         fmt::group(3), fmt::scale(1),
                                            fmt::exponent(1, 11, 4), fmt::scale(2), fmt::group_end(),
                                            fmt::integer(1, 4),   fmt::end()};
  driver d(program);
  for (int i = 0; i < 5; ++i) d.transfer();
  EXPECT_EQ(d.records, 2);
  EXPECT_EQ(d.scale_at_field, (std::vector<int>{1, 1, 1, 2, 1}));
  EXPECT_EQ(d.kinds, (std::vector<format_kind>{E, E, E, I, E}));
}

TEST(FormatControl, AScaleFactorAfterTheOneFieldHoldsFromItsSecondUse) {
  // (3(E11.4,2P))
  constexpr fmtio::format_item program[] = {fmt::start(), fmt::group(3), fmt::exponent(1, 11, 4),
                                            fmt::scale(2), fmt::group_end(), fmt::end()};
  driver d(program);
  for (int i = 0; i < 4; ++i) d.transfer();
  EXPECT_EQ(d.records, 2);
  EXPECT_EQ(d.scale_at_field, (std::vector<int>{0, 2, 2, 2}));
}

TEST(FormatControl, AGroupOfOneRepeatedFieldRunsItsFullCount) {
  // (2(1P,2E11.4)): four fields to a record.
  constexpr fmtio::format_item program[] = {fmt::start(), fmt::group(2), fmt::scale(1),
                                            fmt::exponent(2, 11, 4), fmt::group_end(), fmt::end()};
  driver d(program);
  for (int i = 0; i < 9; ++i) d.transfer();
  d.end_of_list();
  EXPECT_EQ(d.records, 3);
}

TEST(FormatControl, ANewProgramOnTheSameStateIsLookedAtAfresh) {
  // Its group starts where the previous program's one-field group did, but
  // holds two fields.
  constexpr fmtio::format_item two_fields[] = {fmt::start(), fmt::group(2), fmt::exponent(1, 11, 4),
                                               fmt::integer(1, 4), fmt::group_end(), fmt::end()};
  driver d(app::row_format);
  for (int i = 0; i < 4; ++i) d.transfer();
  d.end_of_list();
  fmtio::format_reset(d.s, two_fields);
  d.kinds.clear();
  for (int i = 0; i < 4; ++i) d.transfer();
  EXPECT_EQ(d.kinds, (std::vector<format_kind>{E, I, E, I}));
  fmtio::format_reset(d.s, app::row_format);
  d.kinds.clear();
  d.scale_at_field.clear();
  for (int i = 0; i < 4; ++i) d.transfer();
  EXPECT_EQ(d.kinds, (std::vector<format_kind>{E, E, E, E}));
  EXPECT_EQ(d.scale_at_field, (std::vector<int>{1, 1, 1, 1}));
}

}  // namespace
