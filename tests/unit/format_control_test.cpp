// Format control on the program's own format programs: how many records a
// statement of n items consumes, the scale factor in force after reversion,
// and what the end of the item list executes; on groups of one field among
// scale factors; the walk against a plain walk of the same programs, on
// generated programs; the plan that statements follow against the plain
// walk, item by item; and the lines a statement still needs, as the plan
// counts them, against the plain walk.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "app/formats.h"
#include "fmtio/format.h"
#include "fmtio/format_plan.h"
#include "fmtio/input_location.h"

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
    scale_at_field.push_back(s.scale);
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
  EXPECT_EQ(d.s.current.width, 11u);
  EXPECT_EQ(d.s.current.digits, 4);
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

// The plain walk by the rules alone: a field with repeats
// left applies again; format_start and the first outermost group_start set
// the reversion point; a group runs its repeat count; a scale factor holds
// until the next one; format_end goes back to the reversion point.
struct plain_walk {
  const fmtio::format_item* program;
  std::size_t at = 0;
  std::size_t reversion = 0;
  std::uint32_t remaining = 0;
  int scale = 0;
  bool field_seen = false;
  struct group {
    std::uint32_t remaining;
    std::size_t restart;
  };
  std::vector<group> groups;
  fmtio::format_item current{};

  explicit plain_walk(const fmtio::format_item* p) : program(p) {}
  void reset(const fmtio::format_item* p) { *this = plain_walk(p); }

  advance_result advance(std::vector<unsigned>& skips) {
    if (remaining >= 2) {
      --remaining;
      return advance_result::field;
    }
    for (;;) {
      const fmtio::format_item& it = program[at++];
      switch (it.kind) {
        case format_kind::integer_field:
        case format_kind::exponent_field:
        case format_kind::character_field:
          current = it;
          remaining = it.repeat;
          field_seen = true;
          return advance_result::field;
        case format_kind::group_end:
          if (!groups.empty()) {
            if (groups.back().remaining <= 1) {
              groups.pop_back();
            } else {
              --groups.back().remaining;
              at = groups.back().restart;
            }
          }
          break;
        case format_kind::scale_factor: scale = it.scale; break;
        case format_kind::format_start:
          reversion = at - 1;
          field_seen = false;
          break;
        case format_kind::group_start:
          if (groups.size() < fmtio::max_group_depth) {
            if (groups.empty()) reversion = at - 1;
            groups.push_back({it.repeat, at});
          }
          break;
        case format_kind::skip_right: skips.push_back(it.width); break;
        case format_kind::format_end:
          groups.clear();
          at = reversion;
          remaining = 0;
          return advance_result::format_end;
      }
    }
  }
};

// A program of fields, scale factors and skips in groups nested up to three
// deep; a group's body is often one field among scale factors.
std::vector<fmtio::format_item> generated_program(std::mt19937& rng) {
  auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::vector<fmtio::format_item> p{fmt::start()};
  auto field = [&] {
    const auto r = static_cast<std::uint32_t>(1 + pick(3));
    const auto w = static_cast<std::uint32_t>(1 + pick(12));
    switch (pick(3)) {
      case 0: p.push_back(fmt::integer(r, w, static_cast<std::uint8_t>(pick(3)))); break;
      case 1: p.push_back(fmt::exponent(r, w, static_cast<std::uint8_t>(pick(5)))); break;
      default: p.push_back(fmt::character(r)); break;
    }
  };
  auto scale = [&] { p.push_back(fmt::scale(static_cast<std::int8_t>(pick(5) - 2))); };
  auto body = [&](auto& self, int depth) -> void {
    const int n = 1 + pick(4);
    for (int i = 0; i < n; ++i) {
      const int what = pick(depth < 3 ? 6 : 4);
      if (what == 0) {
        scale();
      } else if (what == 1) {
        p.push_back(fmt::skip(static_cast<std::uint32_t>(1 + pick(4))));
      } else if (what <= 3) {
        field();
      } else if (what == 4) {
        // One field among scale factors.
        p.push_back(fmt::group(static_cast<std::uint32_t>(1 + pick(4))));
        if (pick(2)) scale();
        field();
        if (pick(2)) scale();
        p.push_back(fmt::group_end());
      } else {
        p.push_back(fmt::group(static_cast<std::uint32_t>(1 + pick(3))));
        self(self, depth + 1);
        p.push_back(fmt::group_end());
      }
    }
  };
  body(body, 0);
  p.push_back(fmt::end());
  return p;
}

TEST(FormatControl, TheWalkAgreesWithThePlainWalkOnGeneratedPrograms) {
  std::mt19937 rng(18);
  std::vector<std::vector<fmtio::format_item>> programs;
  for (int i = 0; i < 300; ++i) programs.push_back(generated_program(rng));
  // One state for every statement, as a unit has.
  driver d(programs[0].data());
  plain_walk plain(programs[0].data());
  for (int statement = 0; statement < 1500; ++statement) {
    const auto& p = programs[rng() % programs.size() / (statement % 3 == 0 ? 1 : 50)];
    fmtio::format_reset(d.s, p.data());
    plain.reset(p.data());
    const int items = 1 + static_cast<int>(rng() % 40);
    for (int item = 0; item < items; ++item) {
      SCOPED_TRACE(testing::Message() << "statement " << statement << " item " << item);
      std::vector<unsigned> plain_skips;
      d.skips.clear();
      const advance_result got = fmtio::format_advance(d.s, d.pos());
      ASSERT_EQ(got, plain.advance(plain_skips));
      ASSERT_EQ(d.skips, plain_skips);
      ASSERT_EQ(d.s.scale, plain.scale);
      ASSERT_EQ(d.s.field_seen, plain.field_seen);
      if (got == advance_result::format_end) {
        if (!plain.field_seen) break;  // a program without a field ends the statement
        continue;
      }
      ASSERT_EQ(d.s.current.kind, plain.current.kind);
      ASSERT_EQ(d.s.current.width, plain.current.width);
      ASSERT_EQ(d.s.current.digits, plain.current.digits);
      ASSERT_EQ(fmtio::format_repeats_left(d.s), plain.remaining >= 2);
    }
  }
}

// A program held as constant data, copied up to its format end.
std::vector<fmtio::format_item> copy_of(const fmtio::format_item* program) {
  std::vector<fmtio::format_item> p;
  for (const fmtio::format_item* it = program;; ++it) {
    p.push_back(*it);
    if (it->kind == format_kind::format_end) return p;
  }
}

// What one item of a statement meets, as a driver sees it: the columns
// skipped before the field (or before the format end), whether a new record
// came first and the columns skipped in it, a format loop, and the field
// with its scale factor.
struct item_walk {
  std::uint64_t before = 0;
  bool new_record = false;
  std::uint64_t after = 0;
  fmtio::loop_failure failure = fmtio::loop_failure::none;
  int scale = 0;
  format_kind kind{};
  std::uint32_t width = 0;
  std::uint8_t digits = 0;
  bool operator==(const item_walk&) const = default;
};

std::uint64_t sum(const std::vector<unsigned>& v) {
  std::uint64_t total = 0;
  for (unsigned n : v) total += n;
  return total;
}

// The item by the plain walk, as the statements took it item by item.
item_walk plain_item(plain_walk& p) {
  item_walk got;
  std::vector<unsigned> skips;
  if (p.advance(skips) == advance_result::format_end) {
    got.before = sum(skips);
    if (!p.field_seen) {
      got.failure = fmtio::loop_failure::before_record;
      return got;
    }
    got.new_record = true;
    skips.clear();
    if (p.advance(skips) == advance_result::format_end) {
      got.after = sum(skips);
      got.failure = fmtio::loop_failure::after_record;
      return got;
    }
    got.after = sum(skips);
  } else {
    got.before = sum(skips);
  }
  got.scale = p.scale;
  got.kind = p.current.kind;
  got.width = p.current.width;
  got.digits = p.current.digits;
  return got;
}

// The item by the plan, as the statements take it now.
item_walk planned_item(fmtio::format_control& fc) {
  item_walk got;
  const fmtio::format_step* step = fc.step;
  if (fmtio::format_uses_left(fc)) {
    --fc.uses_left;
  } else {
    step = &fmtio::format_next_step(fc);
    got.before = step->skip_before;
    got.new_record = step->new_record;
    got.after = step->skip_after;
    got.failure = step->failure;
    if (step->failure != fmtio::loop_failure::none) return got;
  }
  got.scale = step->scale;
  got.kind = step->f.kind;
  got.width = step->f.width;
  got.digits = step->f.digits;
  return got;
}

// The plan against the plain walk, item by item and at the end of the list,
// on generated programs (some of them too long to plan, some without a
// field), and on the program's own five; one format control for every
// statement, as a unit has, so that plans are kept and replaced.
TEST(FormatControl, ThePlanTakesTheStepsOfThePlainWalk) {
  std::mt19937 rng(25);
  std::vector<std::vector<fmtio::format_item>> programs;
  for (int i = 0; i < 300; ++i) programs.push_back(generated_program(rng));
  for (const fmtio::format_item* own : {app::name_format, app::count_in_format, app::pairs_format,
                                        app::count_out_format, app::row_format})
    programs.push_back(copy_of(own));
  auto fc = std::make_unique<fmtio::format_control>();
  int planned = 0, walked = 0;
  for (int statement = 0; statement < 3000; ++statement) {
    const auto& p = programs[statement < 1000 ? statement % programs.size() : rng() % programs.size()];
    fmtio::format_control_reset(*fc, p.data());
    (fc->complete ? planned : walked) += 1;
    plain_walk plain(p.data());
    const int items = static_cast<int>(rng() % 60);
    bool failed = false;
    for (int item = 0; item < items && !failed; ++item) {
      SCOPED_TRACE(testing::Message() << "statement " << statement << " item " << item);
      const item_walk want = plain_item(plain);
      ASSERT_EQ(planned_item(*fc), want);
      failed = want.failure != fmtio::loop_failure::none;
    }
    if (failed) continue;
    // The end of the list: the control items before the next field.
    std::vector<unsigned> skips;
    if (plain.remaining < 2) plain.advance(skips);
    ASSERT_EQ(fmtio::format_end_of_list_skip(*fc), sum(skips)) << "statement " << statement;
  }
  EXPECT_GT(planned, 0);
  EXPECT_GT(walked, 0);
}

TEST(FormatControl, TheOwnProgramsArePlannedAStepARecord) {
  struct row {
    const fmtio::format_item* program;
    int length;
    int cycle_start;
    std::uint64_t first_uses;
  };
  // A record's fields are one step: six of a table, four of a row.
  for (row r : {row{app::pairs_format, 2, 1, 6}, row{app::row_format, 2, 1, 4},
                row{app::count_out_format, 2, 1, 1}, row{app::name_format, 2, 1, 1}}) {
    auto fc = std::make_unique<fmtio::format_control>();
    fmtio::format_control_reset(*fc, r.program);
    ASSERT_TRUE(fc->complete);
    EXPECT_EQ(fc->length, r.length);
    EXPECT_EQ(fc->cycle_start, r.cycle_start);
    EXPECT_EQ(fc->steps[0].uses, r.first_uses);
    EXPECT_TRUE(fc->steps[fc->length - 1].new_record);
  }
}

// The lines a statement still needs when its file ends, as the location
// line tells them: what the statement would have read, counted by driving
// format control item by item, against the records the plan says its items
// begin, from the statement's start and from every later item; on the own
// programs and generated ones (some too long to plan, some without a
// field), short cuts over the repeating records included.
TEST(FormatControl, LinesStillNeededAreTheRecordsTheItemsWouldTake) {
  // (I1,(2I2)): a first record of one field, then two a record.
  static constexpr fmtio::format_item first_differs[] = {
      fmt::start(), fmt::integer(1, 1), fmt::group(1), fmt::integer(2, 2), fmt::group_end(),
      fmt::end()};
  std::vector<std::vector<fmtio::format_item>> programs;
  for (const fmtio::format_item* own :
       {app::pairs_format, app::count_in_format, app::name_format, app::row_format,
        app::count_out_format, static_cast<const fmtio::format_item*>(first_differs)})
    programs.push_back(copy_of(own));
  std::mt19937 rng(31);
  for (int i = 0; i < 200; ++i) programs.push_back(generated_program(rng));
  auto fc = std::make_unique<fmtio::format_control>();
  for (std::size_t p = 0; p < programs.size(); ++p) {
    const int n = p < 6 ? 40 : static_cast<int>(rng() % 60);
    SCOPED_TRACE(testing::Message() << "program " << p << " items " << n);
    // The statement item by item by the plain walk: the records begun
    // before each item, and the item a format loop fails; the plan taken
    // along, for its state before each item.
    fmtio::format_control_reset(*fc, programs[p].data());
    plain_walk plain(programs[p].data());
    std::vector<std::unique_ptr<fmtio::format_control>> before;
    std::vector<int> records_before;
    int records = 1;
    int loop_at = n;
    for (int i = 0; i < n && loop_at == n; ++i) {
      before.push_back(std::make_unique<fmtio::format_control>(*fc));
      records_before.push_back(records);
      const item_walk item = plain_item(plain);
      planned_item(*fc);
      if (item.new_record) ++records;
      if (item.failure != fmtio::loop_failure::none) loop_at = i;
    }
    for (int m = 0; m <= n; ++m) {
      // From the statement's start, for a statement of m items; a format
      // loop at any of them leaves the count unknown.
      std::int64_t want = -1;
      if (m <= loop_at) want = m < static_cast<int>(records_before.size()) ? records_before[m] : records;
      EXPECT_EQ(fmtio::lines_for_items(*fc, m), want) << m;
    }
    for (std::size_t i = 0; i < before.size(); ++i) {
      // From each later item, for the items left.
      const std::int64_t want = loop_at < n ? -1 : records - records_before[i];
      EXPECT_EQ(fmtio::format_records_ahead(*before[i], static_cast<std::uint64_t>(n) - i), want)
          << "from item " << i;
    }
  }
  // From a later record start: the pairs of 20 points (40 values) after the
  // begin call's record and one more (12 values read) take five more lines.
  fmtio::format_control_reset(*fc, app::pairs_format);
  for (int i = 0; i < 12; ++i) planned_item(*fc);
  EXPECT_EQ(fmtio::format_records_ahead(*fc, 40 - 12), 5);
  // The largest table: 2 * (2^31 - 1) values, six a line.
  fmtio::format_control_reset(*fc, app::pairs_format);
  EXPECT_EQ(fmtio::lines_for_items(*fc, 4294967294LL), 715827883);
  // Not known: no item count, or a program that would take no field.
  EXPECT_EQ(fmtio::lines_for_items(*fc, -1), -1);
  static constexpr fmtio::format_item no_field[] = {fmt::start(), fmt::skip(3), fmt::end()};
  fmtio::format_control_reset(*fc, no_field);
  EXPECT_EQ(fmtio::lines_for_items(*fc, 1), -1);
  EXPECT_EQ(fmtio::lines_for_items(*fc, 0), 1);
}

}  // namespace
