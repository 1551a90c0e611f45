// The statement interface over real files: what an ended statement and the
// end of the list do, that every READ begins a new record, and that an
// overflowing output field is no failure.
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
            fmtio::open_status status) {
    path = (std::filesystem::current_path() / name).string();
    std::ofstream(path, std::ios::binary) << contents;
    EXPECT_EQ(fmtio::open_unit(unit, path, status), runtime::no_error);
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
  const fmtio::input_item first = fmtio::input_item::read_chars(name, 2);
  ASSERT_EQ(fmtio::read_formatted(ctx, 41, app::name_format, {&first, 1}, fmtio::mark::end_of_list),
            runtime::no_error);
  EXPECT_EQ(std::string(name, 2), "ab");
  EXPECT_EQ(ctx.claimed, nullptr);
  char late[2] = {'?', '?'};
  const fmtio::input_item more = fmtio::input_item::read_chars(late, 2);
  EXPECT_EQ(fmtio::read_more(ctx, {&more, 1}, fmtio::mark::end_of_list), runtime::no_error);
  EXPECT_EQ(std::string(late, 2), "??");
  // The list-directed skip consumes "cd" unexamined.
  ASSERT_EQ(fmtio::read_list_directed(ctx, 41), runtime::no_error);
  ASSERT_EQ(fmtio::read_formatted(ctx, 41, app::name_format, {&first, 1}, fmtio::mark::end_of_list),
            runtime::no_error);
  EXPECT_EQ(std::string(name, 2), "ef");
}

TEST(Statements, AWriteRecordEndsAtItsLastField) {
  // (I2,3X,I2): the end of the list stops before the skip's next field, and
  // the skip adds nothing to the record.
  static constexpr fmtio::format_item two_then_skip_program[] = {
      fmtio::fmt::start(), fmtio::fmt::integer(1, 2), fmtio::fmt::skip(3), fmtio::fmt::integer(1, 2),
      fmtio::fmt::end()};
  static constexpr fmtio::format_plan two_then_skip = fmtio::plan_format(two_then_skip_program);
  open_file f(42, "records-test-write.dat",
              "an older and longer file\r\n", fmtio::open_status::unknown);
  const fmtio::output_item twelve = fmtio::output_item::write_integer(12);
  ASSERT_EQ(fmtio::write_formatted(42, two_then_skip, {&twelve, 1}), runtime::no_error);
  EXPECT_EQ(f.contents(), "12\r\n");
  const fmtio::output_item prompt = fmtio::output_item::write_chars("ASK", 3);
  ASSERT_EQ(fmtio::write_list_directed(42, {&prompt, 1}), runtime::no_error);
  EXPECT_EQ(f.contents(), "12\r\n ASK\r\n");
}

// Blanks among the digits of a numeric field are passed over.
TEST(Statements, BlanksInANumberArePassedOver) {
  static constexpr fmtio::format_item four_wide_program[] = {
      fmtio::fmt::start(), fmtio::fmt::integer(1, 4), fmtio::fmt::end()};
  static constexpr fmtio::format_plan four_wide = fmtio::plan_format(four_wide_program);
  open_file in(43, "statements-test-blanks.dat", " 1 2\n", fmtio::open_status::old);
  std::int32_t v = -1;
  const fmtio::input_item it = fmtio::input_item::read_integer(v);
  fmtio::statement_context ctx;
  ASSERT_EQ(fmtio::read_formatted(ctx, 43, four_wide, {&it, 1}, fmtio::mark::end_of_list),
            runtime::no_error);
  EXPECT_EQ(v, 12);
}

// A field too narrow for its value holds asterisks and the statement goes
// on to its next field without a word.
TEST(Statements, AnOverflowingFieldHoldsAsterisksWithoutAMessage) {
  static constexpr fmtio::format_item two_wide_program[] = {
      fmtio::fmt::start(), fmtio::fmt::integer(2, 2), fmtio::fmt::end()};
  static constexpr fmtio::format_plan two_wide = fmtio::plan_format(two_wide_program);
  open_file out(45, "statements-test-overflow.dat", "", fmtio::open_status::unknown);
  const fmtio::output_item both[] = {fmtio::output_item::write_integer(12345),
                                     fmtio::output_item::write_integer(7)};
  testing::internal::CaptureStderr();
  EXPECT_EQ(fmtio::write_formatted(45, two_wide, both), runtime::no_error);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(out.contents(), "** 7\r\n");
}

}  // namespace
