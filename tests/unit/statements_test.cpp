// The statement interface over real files: what an ended statement and the
// end of the list do, that every READ begins a new record, and what the
// statement options change.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/formats.h"
#include "fmtio/statement.h"

namespace {

// A file of the working directory (the build's, so that builds side by side
// do not meet) connected to a unit by OPEN.
struct open_file {
  std::string path;
  open_file(std::int32_t unit, const std::string& name, const std::string& contents,
            fmtio::open_status status, fmtio::statement_options options = fmtio::standard_options) {
    path = (std::filesystem::current_path() / name).string();
    std::ofstream(path, std::ios::binary) << contents;
    EXPECT_EQ(fmtio::open_unit(unit, path, status, options), runtime::no_error);
  }
  ~open_file() { std::remove(path.c_str()); }
  std::string contents() const {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }
};

TEST(Statements, AnEndedReadIgnoresTransfersAndTheNextReadTakesTheNextRecord) {
  open_file f(41, "records-test-read.dat",
              "ab-rest of the record\ncd\nef\n", fmtio::open_status::old);
  char name[2] = {'?', '?'};
  fmtio::statement_context ctx;
  const fmtio::item first = fmtio::item::read_chars(name, 2);
  ASSERT_EQ(fmtio::read_formatted(ctx, 41, app::name_format, {&first, 1}, fmtio::mark::end_of_list),
            runtime::no_error);
  EXPECT_EQ(std::string(name, 2), "ab");
  EXPECT_EQ(ctx.unit, nullptr);
  char late[2] = {'?', '?'};
  const fmtio::item more = fmtio::item::read_chars(late, 2);
  EXPECT_EQ(fmtio::read_formatted_more(ctx, {&more, 1}, fmtio::mark::end_of_list), runtime::no_error);
  EXPECT_EQ(std::string(late, 2), "??");
  // The list-directed skip consumes "cd" unexamined.
  ASSERT_EQ(fmtio::read_list_directed(ctx, 41), runtime::no_error);
  ASSERT_EQ(fmtio::read_formatted(ctx, 41, app::name_format, {&first, 1}, fmtio::mark::end_of_list),
            runtime::no_error);
  EXPECT_EQ(std::string(name, 2), "ef");
}

TEST(Statements, AWriteRecordEndsAtItsLastFieldAndAnEndedWriteWritesNothing) {
  // (I2,3X,I2): the end of the list stops before the skip's next field, and
  // the skip adds nothing to the record.
  static constexpr fmtio::format_item two_then_skip_program[] = {
      fmtio::fmt::start(), fmtio::fmt::integer(1, 2), fmtio::fmt::skip(3), fmtio::fmt::integer(1, 2),
      fmtio::fmt::end()};
  static constexpr fmtio::format_plan two_then_skip = fmtio::plan_format(two_then_skip_program);
  open_file f(42, "records-test-write.dat",
              "an older and longer file\r\n", fmtio::open_status::unknown);
  fmtio::statement_context ctx;
  const fmtio::item twelve = fmtio::item::write_integer(12);
  ASSERT_EQ(fmtio::write_formatted(ctx, 42, two_then_skip, {&twelve, 1}, fmtio::mark::end_of_list),
            runtime::no_error);
  EXPECT_EQ(ctx.unit, nullptr);
  EXPECT_EQ(fmtio::write_formatted_more(ctx, {&twelve, 1}, fmtio::mark::end_of_list), runtime::no_error);
  EXPECT_EQ(f.contents(), "12\r\n");
  const fmtio::item prompt = fmtio::item::write_chars("ASK", 3);
  ASSERT_EQ(fmtio::write_list_directed(ctx, 42, {&prompt, 1}, fmtio::mark::end_of_list),
            runtime::no_error);
  EXPECT_EQ(f.contents(), "12\r\n ASK\r\n");
}

// Blanks among the digits of a numeric field are passed over unless the
// statement that connects the unit says otherwise; then the field is
// invalid and the run ends in the input conversion error.
TEST(Statements, BlanksInANumberArePassedOverOnlyWhenTheConnectionSaysSo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  static constexpr fmtio::format_item four_wide_program[] = {fmtio::fmt::start(), fmtio::fmt::integer(1, 4),
                                                     fmtio::fmt::end()};
  static constexpr fmtio::format_plan four_wide = fmtio::plan_format(four_wide_program);
  auto read_value = [](std::int32_t unit, bool blanks_ignored) {
    fmtio::statement_options options;
    options.blanks_ignored = blanks_ignored;
    open_file in(unit, "statements-test-blanks-" + std::to_string(unit) + ".dat", " 1 2\n",
                 fmtio::open_status::old, options);
    std::int32_t v = -1;
    const fmtio::item it = fmtio::item::read_integer(v);
    fmtio::statement_context ctx;
    fmtio::read_formatted(ctx, unit, four_wide, {&it, 1}, fmtio::mark::end_of_list);
    return v;
  };
  EXPECT_EQ(read_value(43, true), 12);
  EXPECT_EXIT(read_value(44, false), testing::ExitedWithCode(64),
              "forrtl: severe \\(64\\): input conversion error, unit 44");
  // The run that ended left its file behind.
  std::remove((std::filesystem::current_path() / "statements-test-blanks-44.dat").string().c_str());
}

// A field too narrow for its value holds asterisks and the statement goes
// on; the output conversion error is shown only when the statement asks
// for it.
TEST(Statements, AnOverflowingFieldHoldsAsterisksWithTheMessageOnlyWhenAskedFor) {
  static constexpr fmtio::format_item two_wide_program[] = {fmtio::fmt::start(), fmtio::fmt::integer(2, 2),
                                                    fmtio::fmt::end()};
  static constexpr fmtio::format_plan two_wide = fmtio::plan_format(two_wide_program);
  std::int32_t unit = 45;
  for (const bool quiet : {true, false}) {
    SCOPED_TRACE(testing::Message() << "overflow_without_message " << quiet);
    fmtio::statement_options options;
    options.overflow_without_message = quiet;
    open_file out(unit, "statements-test-overflow.dat", "", fmtio::open_status::unknown);
    const fmtio::item wide = fmtio::item::write_integer(12345);
    const fmtio::item narrow = fmtio::item::write_integer(7);
    fmtio::statement_context ctx;
    testing::internal::CaptureStderr();
    fmtio::write_formatted(ctx, unit, two_wide, {&wide, 1}, fmtio::mark::more_items, options);
    fmtio::write_formatted_more(ctx, {&narrow, 1}, fmtio::mark::end_of_list);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.contents(), "** 7\r\n");
    EXPECT_EQ(err.find("(63): output conversion error, unit " + std::to_string(unit)) !=
                  std::string::npos,
              !quiet)
        << err;
    ++unit;
  }
}

}  // namespace
