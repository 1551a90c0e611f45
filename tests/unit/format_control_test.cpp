// Format control: the plans of the program's own five formats against
// their steps written out by hand; how statements on small programs take
// records, skips and scale factors by the plan (reversion to the last
// outermost group, a scale factor in force through groups and reversion,
// a group of one field among scale factors); the planner against a reading
// of the program by recursion, on generated programs; and the lines a
// statement still needs, as the plan counts them.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "app/formats.h"
#include "fmtio/format/format.h"
#include "fmtio/format/format_control.h"
#include "fmtio/format/format_plan.h"
#include "fmtio/input/input_location.h"

namespace {

using fmtio::format_kind;
using fmtio::loop_failure;
namespace fmt = fmtio::fmt;
constexpr format_kind A = format_kind::character_field;
constexpr format_kind E = format_kind::exponent_field;
constexpr format_kind I = format_kind::integer_field;

// A step as written by hand: skips, new record, field, uses, scale.
fmtio::format_step step(std::uint64_t before, bool new_record, std::uint64_t after, fmtio::field f,
                        std::uint64_t uses, std::int8_t scale) {
  fmtio::format_step s{};
  s.skip_before = before;
  s.skip_after = after;
  s.f = f;
  s.uses = uses;
  s.scale = scale;
  s.new_record = new_record;
  s.controls = before != 0 || new_record;
  return s;
}

TEST(FormatControl, TheOwnProgramsArePlannedAStepARecord) {
  struct row {
    const char* text;
    const fmtio::format_plan& plan;
    int cycle_start;
    std::vector<fmtio::format_step> steps;
  };
  const fmtio::field a{A, 0, 0, 0}, i11{I, 11, 1, 0}, i4{I, 4, 1, 0}, e11_4{E, 11, 4, 0};
  const row rows[] = {
      {"(A)", app::name_format, 1, {step(0, false, 0, a, 1, 0), step(0, true, 0, a, 1, 0)}},
      {"(55X,I11)", app::count_in_format, 1,
       {step(55, false, 0, i11, 1, 0), step(0, true, 55, i11, 1, 0)}},
      {"(1P,(6E11.4))", app::pairs_format, 1,
       {step(0, false, 0, e11_4, 6, 1), step(0, true, 0, e11_4, 6, 1)}},
      {"(29X,I4)", app::count_out_format, 1,
       {step(29, false, 0, i4, 1, 0), step(0, true, 29, i4, 1, 0)}},
      {"(4(1PE11.4))", app::row_format, 1,
       {step(0, false, 0, e11_4, 4, 1), step(0, true, 0, e11_4, 4, 1)}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_TRUE(r.plan.closes);
    EXPECT_EQ(r.plan.cycle_start, r.cycle_start);
    ASSERT_EQ(r.plan.length, r.steps.size());
    for (std::size_t t = 0; t < r.steps.size(); ++t) {
      SCOPED_TRACE(t);
      const fmtio::format_step& got = r.plan.steps[t];
      const fmtio::format_step& want = r.steps[t];
      EXPECT_EQ(got.skip_before, want.skip_before);
      EXPECT_EQ(got.new_record, want.new_record);
      EXPECT_EQ(got.skip_after, want.skip_after);
      EXPECT_EQ(got.f.kind, want.f.kind);
      EXPECT_EQ(got.f.width, want.f.width);
      EXPECT_EQ(got.f.digits, want.f.digits);
      EXPECT_EQ(got.f.exponent_digits, want.f.exponent_digits);
      EXPECT_EQ(got.uses, want.uses);
      EXPECT_EQ(got.scale, want.scale);
      EXPECT_EQ(got.failure, loop_failure::none);
      EXPECT_EQ(got.controls, want.controls);
      EXPECT_EQ(got.following, t + 1 == r.steps.size() ? r.cycle_start : static_cast<int>(t + 1));
    }
  }
}

// Drives format control as a statement driver does and counts what it does.
struct driver {
  fmtio::format_plan plan;
  fmtio::format_control fc{};
  int records = 1;  // the begin call makes the first record current
  bool looped = false;
  std::vector<std::uint64_t> skips;
  std::vector<int> scale_at_field;
  std::vector<format_kind> kinds;

  explicit driver(const fmtio::format_item* program) : plan(fmtio::plan_format(program)) {
    fmtio::format_control_reset(fc, plan);
  }
  driver(const driver&) = delete;

  void transfer() {
    const runtime::error_number err = fmtio::format_take_step(
        fc, [this](std::uint64_t n) { skips.push_back(n); },
        [this] {
          ++records;
          return runtime::no_error;
        },
        [this] {
          looped = true;
          return runtime::number_of(runtime::msg::infinite_format_loop);
        });
    if (err != runtime::no_error) return;
    scale_at_field.push_back(fc.step->scale);
    kinds.push_back(fc.step->f.kind);
  }
  void end_of_list() {
    if (const std::uint64_t n = fmtio::format_end_of_list_skip(fc)) skips.push_back(n);
  }
};

TEST(FormatControl, PairsFormatConsumesOneRecordPerSixItems) {
  struct row {
    int items;
    int records;
  };
  for (row c : {row{0, 1}, row{2, 1}, row{6, 1}, row{8, 2}, row{12, 2}, row{13, 3}, row{20000, 3334}}) {
    SCOPED_TRACE(c.items);
    driver d(app::program::pairs);
    for (int i = 0; i < c.items; ++i) d.transfer();
    d.end_of_list();
    EXPECT_EQ(d.records, c.records);
    EXPECT_EQ(d.scale_at_field, std::vector<int>(static_cast<std::size_t>(c.items), 1));
  }
}

TEST(FormatControl, EndOfListExecutesControlItemsBeforeTheNextField) {
  // An empty list on (55X,I11) still executes the skip; a full one stops
  // at format_end without a new record.
  driver empty(app::program::count_in);
  empty.end_of_list();
  EXPECT_EQ(empty.skips, (std::vector<std::uint64_t>{55}));
  EXPECT_EQ(empty.records, 1);

  driver one(app::program::count_in);
  one.transfer();
  one.end_of_list();
  EXPECT_EQ(one.skips, (std::vector<std::uint64_t>{55}));
  EXPECT_EQ(one.records, 1);
}

TEST(FormatControl, ReversionToFormatStartRepeatsTheSkip) {
  driver d(app::program::count_out);
  d.transfer();
  d.transfer();
  EXPECT_EQ(d.records, 2);
  EXPECT_EQ(d.skips, (std::vector<std::uint64_t>{29, 29}));
}

TEST(FormatControl, ReversionGoesToTheLastOutermostGroup) {
  // (2(I2),3(E11.4)): the I group runs once, each further record takes
  // three E fields.
  constexpr fmtio::format_item program[] = {fmt::start(),  fmt::group(2),          fmt::integer(1, 2),
                                            fmt::group_end(), fmt::group(3), fmt::exponent(1, 11, 4),
                                            fmt::group_end(), fmt::end()};
  driver d(program);
  for (int i = 0; i < 11; ++i) d.transfer();
  EXPECT_EQ(d.records, 3);
  EXPECT_EQ(d.kinds, (std::vector<format_kind>{I, I, E, E, E, E, E, E, E, E, E}));
}

TEST(FormatControl, AProgramWithoutFieldFailsBeforeTheNewRecord) {
  constexpr fmtio::format_item no_field[] = {fmt::start(), fmt::skip(3), fmt::end()};
  driver d(no_field);
  d.transfer();
  EXPECT_TRUE(d.looped);
  EXPECT_EQ(d.records, 1);
  EXPECT_EQ(d.skips, (std::vector<std::uint64_t>{3}));
}

TEST(FormatControl, AReversionGroupWithoutFieldFailsAfterTheNewRecord) {
  // (I2,2(3X)): the first record holds the field; the next has none.
  constexpr fmtio::format_item program[] = {fmt::start(),   fmt::integer(1, 2), fmt::group(2),
                                            fmt::skip(3),   fmt::group_end(),   fmt::end()};
  driver d(program);
  d.transfer();
  EXPECT_FALSE(d.looped);
  d.transfer();
  EXPECT_TRUE(d.looped);
  EXPECT_EQ(d.records, 2);
  EXPECT_EQ(d.skips, (std::vector<std::uint64_t>{6, 6}));
}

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

// What one item of a statement meets, as a driver sees it: the columns
// skipped before the field (or before the format end), whether a new record
// came first and the columns skipped in it, a format loop, and the field
// with its scale factor.
struct item_walk {
  std::uint64_t before = 0;
  bool new_record = false;
  std::uint64_t after = 0;
  loop_failure failure = loop_failure::none;
  int scale = 0;
  format_kind kind{};
  std::uint32_t width = 0;
  std::uint8_t digits = 0;
  bool operator==(const item_walk&) const = default;
};

// The program read another way than the planner reads it: as a tree, each
// group's body run its repeat count by recursion, the whole program once
// and then, record after record, from the last outermost group (or from
// the start when it has none) to its end. It gives the items of a
// statement one after another.
class recursive_reading {
 public:
  explicit recursive_reading(const std::vector<fmtio::format_item>& program) : p_(program) {
    for (std::size_t at = 1, depth = 0; p_[at].kind != format_kind::format_end; ++at) {
      if (p_[at].kind == format_kind::group_start && depth++ == 0) reversion_ = at;
      if (p_[at].kind == format_kind::group_end) --depth;
    }
    run_to_end(1);
  }

  item_walk next() {
    item_walk got;
    std::uint64_t* skip = &got.before;
    for (;;) {
      if (next_event_ == events_.size()) run_to_end(reversion_ == 0 ? 1 : reversion_);
      const event e = events_[next_event_++];
      if (e.kind == event_kind::skip) {
        *skip += e.columns;
      } else if (e.kind == event_kind::field) {
        got.scale = e.scale;
        got.kind = e.item.kind;
        got.width = e.item.width;
        got.digits = e.item.digits;
        return got;
      } else if (!e.field_before) {
        got.failure = loop_failure::before_record;
        return got;
      } else if (got.new_record) {
        got.failure = loop_failure::after_record;
        return got;
      } else {
        got.new_record = true;
        skip = &got.after;
      }
    }
  }

  // The columns that the end of the item list skips: those before the next
  // field or format end.
  std::uint64_t end_of_list_skip() {
    std::uint64_t columns = 0;
    for (std::size_t e = next_event_;; ++e) {
      if (e == events_.size()) run_to_end(reversion_ == 0 ? 1 : reversion_);
      if (events_[e].kind != event_kind::skip) return columns;
      columns += events_[e].columns;
    }
  }

 private:
  enum class event_kind { skip, field, format_end };
  struct event {
    event_kind kind;
    std::uint64_t columns;
    fmtio::format_item item;
    int scale;
    bool field_before;  // format_end: a field was taken since the start
  };

  // Runs the items from `at` to the end of the group or program there;
  // returns the index of that end.
  std::size_t run(std::size_t at) {
    for (;; ++at) {
      const fmtio::format_item& it = p_[at];
      switch (it.kind) {
        case format_kind::group_end:
        case format_kind::format_end: return at;
        case format_kind::group_start: {
          std::size_t end = at;
          for (std::uint32_t n = 0; n < (it.repeat > 1 ? it.repeat : 1); ++n) end = run(at + 1);
          at = end;
          break;
        }
        case format_kind::scale_factor: scale_ = it.scale; break;
        case format_kind::skip_right: events_.push_back({event_kind::skip, it.width, {}, 0, false}); break;
        case format_kind::format_start: break;
        default:
          for (std::uint32_t n = 0; n < (it.repeat > 1 ? it.repeat : 1); ++n)
            events_.push_back({event_kind::field, 0, it, scale_, false});
          field_taken_ = true;
          break;
      }
    }
  }
  void run_to_end(std::size_t from) {
    if (from == 1) field_taken_ = false;
    run(from);
    events_.push_back({event_kind::format_end, 0, {}, 0, field_taken_});
  }

  const std::vector<fmtio::format_item>& p_;
  std::size_t reversion_ = 0;
  int scale_ = 0;
  bool field_taken_ = false;
  std::vector<event> events_;
  std::size_t next_event_ = 0;
};

// The item by the plan, as the statements take it.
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
    if (step->failure != loop_failure::none) return got;
  }
  got.scale = step->scale;
  got.kind = step->f.kind;
  got.width = step->f.width;
  got.digits = step->f.digits;
  return got;
}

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

// The plan against the recursive reading, item by item and at the end of
// the list, on generated programs: a plan that closes for as many items as
// a statement takes, one that does not (too long to plan) over the steps
// it holds.
TEST(FormatControl, ThePlanTakesTheItemsOfTheRecursiveReading) {
  std::mt19937 rng(25);
  int closed = 0, open = 0;
  for (int n = 0; n < 1000; ++n) {
    const std::vector<fmtio::format_item> program = generated_program(rng);
    const fmtio::format_plan plan = fmtio::plan_format(program.data());
    (plan.closes ? closed : open) += 1;
    fmtio::format_control fc{};
    fmtio::format_control_reset(fc, plan);
    recursive_reading reading(program);
    const int items = static_cast<int>(rng() % 60);
    int steps_taken = 0;
    bool failed = false, past_the_plan = false;
    for (int item = 0; item < items && !failed && !past_the_plan; ++item) {
      SCOPED_TRACE(testing::Message() << "program " << n << " item " << item);
      if (!fmtio::format_uses_left(fc) && !plan.closes && steps_taken++ == plan.length) {
        past_the_plan = true;
        break;
      }
      const item_walk want = reading.next();
      ASSERT_EQ(planned_item(fc), want);
      failed = want.failure != loop_failure::none;
    }
    if (failed || past_the_plan || (!plan.closes && steps_taken == plan.length)) continue;
    EXPECT_EQ(fmtio::format_end_of_list_skip(fc), reading.end_of_list_skip()) << "program " << n;
  }
  EXPECT_GT(closed, 0);
  EXPECT_GT(open, 0);
}

// The lines a statement still needs when its file ends, as the location
// line tells them: what the statement would have read, counted item by
// item by the recursive reading, against the records the plan says its
// items begin, from the statement's start and from every later item; on
// the own programs and generated ones whose plans close (some without a
// field), short cuts over the repeating records included.
TEST(FormatControl, LinesStillNeededAreTheRecordsTheItemsWouldTake) {
  // (I1,(2I2)): a first record of one field, then two a record.
  static constexpr fmtio::format_item first_differs[] = {
      fmt::start(), fmt::integer(1, 1), fmt::group(1), fmt::integer(2, 2), fmt::group_end(),
      fmt::end()};
  auto copy_of = [](const fmtio::format_item* program) {
    std::vector<fmtio::format_item> p;
    for (const fmtio::format_item* it = program;; ++it) {
      p.push_back(*it);
      if (it->kind == format_kind::format_end) return p;
    }
  };
  std::vector<std::vector<fmtio::format_item>> programs;
  for (const fmtio::format_item* own :
       {app::program::pairs, app::program::count_in, app::program::name, app::program::row,
        app::program::count_out, static_cast<const fmtio::format_item*>(first_differs)})
    programs.push_back(copy_of(own));
  std::mt19937 rng(31);
  for (int i = 0; i < 200; ++i) programs.push_back(generated_program(rng));
  for (std::size_t p = 0; p < programs.size(); ++p) {
    const fmtio::format_plan plan = fmtio::plan_format(programs[p].data());
    if (!plan.closes) continue;
    const int n = p < 6 ? 40 : static_cast<int>(rng() % 60);
    SCOPED_TRACE(testing::Message() << "program " << p << " items " << n);
    // The statement item by item by the recursive reading: the records
    // begun before each item, and the item a format loop fails; the plan
    // taken along, for its state before each item.
    fmtio::format_control fc{};
    fmtio::format_control_reset(fc, plan);
    recursive_reading reading(programs[p]);
    std::vector<fmtio::format_control> before;
    std::vector<int> records_before;
    int records = 1;
    int loop_at = n;
    for (int i = 0; i < n && loop_at == n; ++i) {
      before.push_back(fc);
      records_before.push_back(records);
      const item_walk item = reading.next();
      planned_item(fc);
      if (item.new_record) ++records;
      if (item.failure != loop_failure::none) loop_at = i;
    }
    for (int m = 0; m <= n; ++m) {
      // From the statement's start, for a statement of m items; a format
      // loop at any of them leaves the count unknown.
      std::int64_t want = -1;
      if (m <= loop_at) want = m < static_cast<int>(records_before.size()) ? records_before[m] : records;
      EXPECT_EQ(fmtio::lines_for_items(fc, m), want) << m;
    }
    for (std::size_t i = 0; i < before.size(); ++i) {
      // From each later item, for the items left.
      const std::int64_t want = loop_at < n ? -1 : records - records_before[i];
      EXPECT_EQ(fmtio::format_records_ahead(before[i], static_cast<std::uint64_t>(n) - i), want)
          << "from item " << i;
    }
  }
  // From a later record start: the pairs of 20 points (40 values) after the
  // begin call's record and one more (12 values read) take five more lines.
  fmtio::format_control fc{};
  fmtio::format_control_reset(fc, app::pairs_format);
  for (int i = 0; i < 12; ++i) planned_item(fc);
  EXPECT_EQ(fmtio::format_records_ahead(fc, 40 - 12), 5);
  // The largest table: 2 * (2^31 - 1) values, six a line.
  fmtio::format_control_reset(fc, app::pairs_format);
  EXPECT_EQ(fmtio::lines_for_items(fc, 4294967294LL), 715827883);
  // Not known: no item count, or a program that would take no field.
  EXPECT_EQ(fmtio::lines_for_items(fc, -1), -1);
  static constexpr fmtio::format_item no_field_program[] = {fmt::start(), fmt::skip(3), fmt::end()};
  static constexpr fmtio::format_plan no_field = fmtio::plan_format(no_field_program);
  static_assert(no_field.closes);
  fmtio::format_control_reset(fc, no_field);
  EXPECT_EQ(fmtio::lines_for_items(fc, 1), -1);
  EXPECT_EQ(fmtio::lines_for_items(fc, 0), 1);
}

}  // namespace
