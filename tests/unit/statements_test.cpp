// The statement interface over real files: what an ended statement and the
// end of the list do, and that every READ begins a new record.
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
    EXPECT_EQ(fmtio::open_unit(unit, path, status), 0);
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
            0);
  EXPECT_EQ(std::string(name, 2), "ab");
  EXPECT_EQ(ctx.unit, nullptr);
  char late[2] = {'?', '?'};
  const fmtio::item more = fmtio::item::read_chars(late, 2);
  EXPECT_EQ(fmtio::read_formatted_more(ctx, {&more, 1}, fmtio::mark::end_of_list), 0);
  EXPECT_EQ(std::string(late, 2), "??");
  // The list-directed skip consumes "cd" unexamined.
  ASSERT_EQ(fmtio::read_list_directed(ctx, 41), 0);
  ASSERT_EQ(fmtio::read_formatted(ctx, 41, app::name_format, {&first, 1}, fmtio::mark::end_of_list),
            0);
  EXPECT_EQ(std::string(name, 2), "ef");
}

TEST(Statements, AWriteRecordEndsAtItsLastFieldAndAnEndedWriteWritesNothing) {
  // (I2,3X,I2): the end of the list stops before the skip's next field, and
  // the skip adds nothing to the record.
  static constexpr fmtio::format_item two_then_skip[] = {
      fmtio::fmt::start(), fmtio::fmt::integer(1, 2), fmtio::fmt::skip(3), fmtio::fmt::integer(1, 2),
      fmtio::fmt::end()};
  open_file f(42, "records-test-write.dat",
              "an older and longer file\r\n", fmtio::open_status::unknown);
  fmtio::statement_context ctx;
  const fmtio::item twelve = fmtio::item::write_integer(12);
  ASSERT_EQ(fmtio::write_formatted(ctx, 42, two_then_skip, {&twelve, 1}, fmtio::mark::end_of_list),
            0);
  EXPECT_EQ(ctx.unit, nullptr);
  EXPECT_EQ(fmtio::write_formatted_more(ctx, {&twelve, 1}, fmtio::mark::end_of_list), 0);
  EXPECT_EQ(f.contents(), "12\r\n");
  const fmtio::item prompt = fmtio::item::write_chars("ASK", 3);
  ASSERT_EQ(fmtio::write_list_directed(ctx, 42, {&prompt, 1}, fmtio::mark::end_of_list),
            0);
  EXPECT_EQ(f.contents(), "12\r\n ASK\r\n");
}

}  // namespace
