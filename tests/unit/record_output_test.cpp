// Record output without the operating system: writing records to a
// scripted sink (the record's columns and CR LF in one write, blanks where
// fields pass over columns, growth of the buffer, short writes, failures, ending the file at the first record,
// taking a failed record's part back out of a disk file).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fmtio/output/record_output.h"
#include "runtime/diagnostics/catalogue.h"
#include "unit/unit_state.h"

namespace {

using unit_test::unit_state;

// Takes at most `chunk` bytes a write, fails on write number `fail_on`
// (counted from 1) with code 28, and can refuse to end the file. Moving
// back takes the bytes off the end again.
struct scripted_sink {
  std::string written;
  std::vector<std::size_t> calls;
  std::size_t chunk = SIZE_MAX;
  int fail_on = 0;
  bool end_fails = false;
  std::vector<std::size_t> ends;  // bytes written when the file was ended

  static bool write(void* context, const char* bytes, std::size_t n, std::size_t* done,
                    platform::sys_error* code) {
    auto* s = static_cast<scripted_sink*>(context);
    s->calls.push_back(n);
    if (static_cast<int>(s->calls.size()) == s->fail_on) {
      *code = 28;
      return false;
    }
    *done = std::min(n, s->chunk);
    s->written.append(bytes, *done);
    return true;
  }
  static bool end_file(void* context, platform::sys_error* code) {
    auto* s = static_cast<scripted_sink*>(context);
    s->ends.push_back(s->written.size());
    if (s->end_fails) *code = 5;
    return !s->end_fails;
  }
  static bool move_back(void* context, std::size_t n) {
    auto* s = static_cast<scripted_sink*>(context);
    s->moved_back.push_back(n);
    s->written.resize(s->written.size() - n);
    return true;
  }
  std::vector<std::size_t> moved_back;
  bool end_after = false;  // a standard handle: ended after the first record
  // The sink that the record writer takes, over this script.
  struct sink_view {
    scripted_sink* s;
    bool write(const char* bytes, std::size_t n, std::size_t* done, platform::sys_error* code) const {
      return scripted_sink::write(s, bytes, n, done, code);
    }
    bool end_file(platform::sys_error* code) const { return scripted_sink::end_file(s, code); }
    bool move_back(std::size_t n) const { return scripted_sink::move_back(s, n); }
    bool end_after() const { return s->end_after; }
  };
  sink_view sink() { return {this}; }
};

// Writes `text` at the given column (counted from 1, as the tests read
// them) as a field would.
void place(fmtio::connection& c, std::size_t column, const std::string& text) {
  c.out.position = column - 1;
  ASSERT_TRUE(fmtio::room_for(&c, text.size()));
  std::memcpy(c.buffer + c.out.position, text.data(), text.size());
  c.out.position += text.size();
  c.out.length = std::max(c.out.length, c.out.position);
}

TEST(RecordOutput, ColumnsUpToTheLastFieldAndCrLfInOneWrite) {
  unit_state u(8192);
  scripted_sink s;
  fmtio::begin_record(&u.c);
  place(u.c, 30, "   4");
  ASSERT_EQ(fmtio::put_record(&u.c, s.sink()), runtime::message_id::none);
  fmtio::begin_record(&u.c);
  ASSERT_EQ(fmtio::put_record(&u.c, s.sink()), runtime::message_id::none);
  EXPECT_EQ(s.written, std::string(32, ' ') + "4\r\n\r\n");
  EXPECT_EQ(s.calls, (std::vector<std::size_t>{35, 2}));
  EXPECT_EQ(u.c.out.count, 2u);
}

// Columns a record's fields pass over are blanks, whatever the buffer held
// there: a shorter record after a longer one holds nothing of it, nor of
// where its CR LF stood.
TEST(RecordOutput, AShorterRecordAfterALongerOneHoldsNothingOfIt) {
  unit_state u(8192);
  scripted_sink s;
  fmtio::begin_record(&u.c);
  place(u.c, 1, std::string(60, 'x'));
  ASSERT_EQ(fmtio::put_record(&u.c, s.sink()), runtime::message_id::none);
  fmtio::begin_record(&u.c);
  place(u.c, 30, "ab");
  ASSERT_EQ(fmtio::put_record(&u.c, s.sink()), runtime::message_id::none);
  fmtio::begin_record(&u.c);
  place(u.c, 62, "c");
  ASSERT_EQ(fmtio::put_record(&u.c, s.sink()), runtime::message_id::none);
  EXPECT_EQ(s.written, std::string(60, 'x') + "\r\n" + std::string(29, ' ') + "ab\r\n" +
                           std::string(61, ' ') + "c\r\n");
}

// A field beyond the buffer grows it, the columns before the field blank.
TEST(RecordOutput, TheBufferGrowsForFieldsBeyondItWithBlanksBefore) {
  unit_state u(136);
  std::memset(u.c.buffer, 'x', u.c.capacity);
  scripted_sink s;
  fmtio::begin_record(&u.c);
  place(u.c, 130, "abcdefghijk");
  EXPECT_GE(u.c.capacity, 140u + fmtio::terminator_room);
  place(u.c, 20000, "end");
  EXPECT_GE(u.c.capacity, 20002u + fmtio::terminator_room);
  ASSERT_EQ(fmtio::put_record(&u.c, s.sink()), runtime::message_id::none);
  std::string expected = std::string(129, ' ') + "abcdefghijk";
  expected += std::string(20000 - 1 - expected.size(), ' ') + "end\r\n";
  EXPECT_EQ(s.written, expected);
}

TEST(RecordOutput, ShortWritesContinueUntilTheRecordIsOut) {
  unit_state u(8192);
  scripted_sink s;
  s.chunk = 3;
  fmtio::begin_record(&u.c);
  place(u.c, 1, " THE INPUT FILE NAME");
  ASSERT_EQ(fmtio::put_record(&u.c, s.sink()), runtime::message_id::none);
  EXPECT_EQ(s.written, " THE INPUT FILE NAME\r\n");
}

// A file the run-time opened was ended before the record; a standard
// handle, which is ended after it, is never ended by a failing write.
TEST(RecordOutput, WriteFailuresKeepTheCode) {
  struct row {
    std::size_t chunk;
    int fail_on;
    platform::sys_error code;
  };
  // Refused at once; refused after part of the record; a write that takes
  // nothing and reports nothing.
  for (bool end_after : {false, true}) {
    for (row r : {row{SIZE_MAX, 1, 28}, row{5, 2, 28}, row{0, 0, 0}}) {
      SCOPED_TRACE(testing::Message() << r.fail_on << " end_after " << end_after);
      unit_state u(8192);
      u.c.truncate_pending = true;
      scripted_sink s;
      s.chunk = r.chunk;
      s.fail_on = r.fail_on;
      s.end_after = end_after;
      fmtio::begin_record(&u.c);
      place(u.c, 1, "0123456789");
      EXPECT_EQ(fmtio::put_record(&u.c, s.sink()), runtime::msg::write_error);
      EXPECT_EQ(u.c.system_error, r.code);
      EXPECT_EQ(s.ends, end_after ? std::vector<std::size_t>{} : std::vector<std::size_t>{0});
      EXPECT_EQ(u.c.out.count, 0u);
    }
  }
}

// The file is ended where the first record goes before that record is
// written, once; when the cut fails nothing of the record is written, so
// the old contents stay whole. A standard handle is ended after the first
// record instead.
TEST(RecordOutput, TheFileEndsOnceAtTheFirstRecord) {
  struct row {
    bool end_after;
    bool end_fails;
    std::string written;  // after the first record
    std::uint64_t count;
    std::size_t ended_at;
  };
  const row rows[] = {
      {false, false, "first\r\n", 1, 0},
      {false, true, "", 0, 0},
      {true, false, "first\r\n", 1, 7},
      {true, true, "first\r\n", 0, 7},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "end_after " << r.end_after << " end_fails " << r.end_fails);
    unit_state u(8192);
    u.c.truncate_pending = true;
    scripted_sink s;
    s.end_fails = r.end_fails;
    s.end_after = r.end_after;
    fmtio::begin_record(&u.c);
    place(u.c, 1, "first");
    EXPECT_EQ(fmtio::put_record(&u.c, s.sink()), r.end_fails ? runtime::msg::write_error : runtime::message_id::none);
    EXPECT_FALSE(u.c.truncate_pending);
    EXPECT_EQ(u.c.system_error, r.end_fails ? 5u : 0u);
    EXPECT_EQ(s.written, r.written);
    EXPECT_EQ(u.c.out.count, r.count);
    fmtio::begin_record(&u.c);
    place(u.c, 1, "second");
    EXPECT_EQ(fmtio::put_record(&u.c, s.sink()), runtime::message_id::none);
    EXPECT_EQ(s.ends, std::vector<std::size_t>{r.ended_at});
  }
}

// A disk file that took part of a record that then failed (a disk full in
// the middle of it) loses that part again and ends after the last whole
// record; any other file keeps what it took, as it cannot move back.
TEST(RecordOutput, APartOfAFailedRecordIsTakenBackOutOfADiskFile) {
  struct row {
    bool disk_file;
    std::string written;
    std::vector<std::size_t> moved_back;
    std::vector<std::size_t> ends;
  };
  const row rows[] = {
      {true, "first\r\n", {5}, {7}},
      {false, "first\r\nsecon", {}, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "disk_file " << r.disk_file);
    unit_state u(8192);
    u.c.disk_file = r.disk_file;
    scripted_sink s;
    s.chunk = 5;
    fmtio::begin_record(&u.c);
    place(u.c, 1, "first");
    ASSERT_EQ(fmtio::put_record(&u.c, s.sink()), runtime::message_id::none);
    s.fail_on = static_cast<int>(s.calls.size()) + 2;
    fmtio::begin_record(&u.c);
    place(u.c, 1, "second");
    EXPECT_EQ(fmtio::put_record(&u.c, s.sink()), runtime::msg::write_error);
    EXPECT_EQ(s.written, r.written);
    EXPECT_EQ(s.moved_back, r.moved_back);
    EXPECT_EQ(s.ends, r.ends);
    EXPECT_EQ(u.c.out.count, 1u);
  }
}

}  // namespace
