// Record input without the operating system: cutting a byte stream into
// records over a scripted source (terminators, Ctrl-Z, the last line, read
// sizes, the read-ahead, buffer growth up to the longest record, read
// failures), taking fields at the
// record position with blank completion, and converting field text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fmtio/input/field_input.h"
#include "fmtio/input/record_input.h"
#include "runtime/diagnostics/catalogue.h"
#include "unit/unit_state.h"

namespace {

using fmtio::record_status;
using platform::error_class;
using unit_test::unit_state;

// Delivers `data` at most `chunk` bytes a read, then end of file or the
// given failure; remembers what every read asked for.
struct scripted_source {
  std::string data;
  std::size_t chunk = SIZE_MAX;
  bool fail_at_end = false;
  platform::sys_error code = 0;
  error_class failure_kind = error_class::none;
  std::size_t at = 0;
  std::vector<std::size_t> asks;

  static fmtio::read_outcome read(void* context, char* into, std::size_t n) {
    auto* s = static_cast<scripted_source*>(context);
    s->asks.push_back(n);
    std::size_t got = std::min({n, s->chunk, s->data.size() - s->at});
    if (got == 0 && s->fail_at_end) return {false, 0, s->code, s->failure_kind};
    std::memcpy(into, s->data.data() + s->at, got);
    s->at += got;
    return {true, got, 0, error_class::none};
  }
  bool console = false;  // a console that delivers a line per read
  static bool line_console(void* context) { return static_cast<scripted_source*>(context)->console; }
  fmtio::byte_source source(bool single_byte, bool standard_input = false) {
    return {read, this, single_byte, standard_input, line_console};
  }
};

// Every record up to the end of the file; "<failed>" for a failure.
std::vector<std::string> all_records(unit_state& u, scripted_source& s, bool single_byte) {
  std::vector<std::string> out;
  for (int guard = 0; guard < 100; ++guard) {
    runtime::message_id error = runtime::message_id::none;
    record_status r = fmtio::cut_record(&u.c, s.source(single_byte), &error);
    if (r == record_status::end_of_file) break;
    if (r == record_status::failed) {
      out.push_back("<failed>");
      break;
    }
    out.push_back(u.record());
  }
  return out;
}

TEST(RecordCutting, TerminatorsCtrlZAndTheLastLineInEveryReadingMode) {
  const std::string long_line(40, 'x');
  struct row {
    std::string bytes;
    std::vector<std::string> records;
  };
  const row rows[] = {
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"ab\r\r\n", {"ab\r"}},
      {"1.0\r2.0\n", {"1.0\r2.0"}},
      {"first\nlast", {"first", "last"}},
      {"\n\r\n\nz\n", {"", "", "", "z"}},
      {"", {}},
      {"\x1a\nnever\n", {}},
      {"\x1a\r\nnever\n", {}},
      {"\x1a", {}},
      {"x\x1a\n\x1ay\n", {"x\x1a", "\x1ay"}},
      {long_line + "\r\n" + long_line, {long_line, long_line}},
  };
  for (const row& r : rows) {
    for (bool single_byte : {false, true}) {
      SCOPED_TRACE(testing::Message() << '"' << r.bytes << "\" single_byte " << single_byte);
      unit_state u(8);
      scripted_source s;
      s.data = r.bytes;
      EXPECT_EQ(all_records(u, s, single_byte), r.records);
    }
  }
}

TEST(RecordCutting, RecordsAreCutInPlaceOutOfTheReadAhead) {
  unit_state u(64);
  scripted_source s;
  s.data = "ab\ncd\nef";
  runtime::message_id error = runtime::message_id::none;
  ASSERT_EQ(fmtio::cut_record(&u.c, s.source(false), &error), record_status::record);
  EXPECT_EQ(s.asks, std::vector<std::size_t>{64});
  ASSERT_EQ(fmtio::cut_record(&u.c, s.source(false), &error), record_status::record);
  EXPECT_EQ(u.c.in.record_start, 3u);
  EXPECT_EQ(u.record(), "cd");
  EXPECT_EQ(s.asks.size(), 1u) << "no read while the read-ahead holds a line";
  // The last line has no line feed: it moves to the start, and only the
  // end of the data (a read of nothing) ends it.
  ASSERT_EQ(fmtio::cut_record(&u.c, s.source(false), &error), record_status::record);
  EXPECT_EQ(u.c.in.record_start, 0u);
  EXPECT_EQ(u.record(), "ef");
  EXPECT_EQ(s.asks, (std::vector<std::size_t>{64, 62}));
}

TEST(RecordCutting, BlockReadsAskForAllFreeSpaceAndTheBufferDoubles) {
  unit_state u(8);
  scripted_source s;
  s.data = "ab\ncdefghijklmnopqrstuvwxyz\nr\n";
  runtime::message_id error = runtime::message_id::none;
  ASSERT_EQ(fmtio::cut_record(&u.c, s.source(false), &error), record_status::record);
  EXPECT_EQ(u.record(), "ab");
  // "cdefg" moves to the start; the 3 free bytes, then each doubling's new
  // half.
  ASSERT_EQ(fmtio::cut_record(&u.c, s.source(false), &error), record_status::record);
  EXPECT_EQ(u.record(), "cdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(u.c.in.record_start, 0u);
  EXPECT_EQ(s.asks, (std::vector<std::size_t>{8, 3, 8, 16}));
  EXPECT_EQ(u.c.capacity, 32u);
  ASSERT_EQ(fmtio::cut_record(&u.c, s.source(false), &error), record_status::record);
  EXPECT_EQ(u.record(), "r");
  EXPECT_EQ(s.asks.size(), 4u);
}

// A block read that delivers less than it asked for ends the line only on a
// console that delivers a line per read (the user typed end of input after
// it). From a pipe or a FIFO it is a piece of the line, whatever the sizes
// of the pieces; the line ends at its line feed or at the end of the data.
TEST(RecordCutting, AShortBlockEndsTheLineOnlyOnALineConsole) {
  struct row {
    std::string data;
    std::size_t chunk;
    bool console;
    std::vector<std::string> records;
  };
  const row rows[] = {
      {"abcdef", 3, true, {"abc", "def"}},
      {"abcdef", 3, false, {"abcdef"}},
      {"abc\ndef\n", 2, false, {"abc", "def"}},
      {"1.0 2.0 3.0\r\n4.0", 5, false, {"1.0 2.0 3.0", "4.0"}},
      {"a\nbc\x1a", 1, false, {"a", "bc\x1a"}},
      {"\x1a", 1, true, {}},
      {"x", 1, true, {"x"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << '"' << r.data << "\" chunk " << r.chunk << " console "
                                    << r.console);
    unit_state u(8);
    scripted_source s;
    s.data = r.data;
    s.chunk = r.chunk;
    s.console = r.console;
    EXPECT_EQ(all_records(u, s, false), r.records);
  }
}

TEST(RecordCutting, SingleByteReadsTakeNothingAfterTheLineFeed) {
  unit_state u(4);
  scripted_source s;
  s.data = "name longer than the buffer\nrest";
  runtime::message_id error = runtime::message_id::none;
  ASSERT_EQ(fmtio::cut_record(&u.c, s.source(true), &error), record_status::record);
  EXPECT_EQ(u.record(), "name longer than the buffer");
  EXPECT_EQ(s.at, 28u);
  for (std::size_t ask : s.asks) EXPECT_EQ(ask, 1u);
}

TEST(RecordCutting, ReadFailuresKeepTheSystemCode) {
  struct row {
    error_class failure_kind;
    bool standard_input;
    record_status result;
  };
  const row rows[] = {
      {error_class::other, false, record_status::failed},
      {error_class::interrupted, false, record_status::failed},
      {error_class::broken_pipe, false, record_status::failed},
      {error_class::broken_pipe, true, record_status::end_of_file},
      {error_class::end_of_file, false, record_status::end_of_file},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.failure_kind));
    unit_state u(8);
    scripted_source s;
    s.data = "partial";  // a record begun when the failure comes
    s.fail_at_end = true;
    s.code = 1234;
    s.failure_kind = r.failure_kind;
    runtime::message_id error = runtime::message_id::none;
    EXPECT_EQ(fmtio::cut_record(&u.c, s.source(true, r.standard_input), &error), r.result);
    EXPECT_EQ(u.c.system_error, 1234u);
    if (r.result == record_status::failed) {
      EXPECT_EQ(error, runtime::msg::read_error);
    }
  }
}

// `length` bytes of one line (without end when length is SIZE_MAX) followed
// by `tail`, then the end of the data; counts the bytes it delivered.
struct long_line_source {
  std::size_t length;
  std::string tail;
  std::size_t delivered = 0;

  static fmtio::read_outcome read(void* context, char* into, std::size_t n) {
    auto* s = static_cast<long_line_source*>(context);
    std::size_t got = 0;
    if (s->delivered < s->length) {
      got = std::min(n, s->length - s->delivered);
      std::memset(into, 'x', got);
    } else {
      const std::size_t at = s->delivered - s->length;
      got = std::min(n, s->tail.size() - at);
      std::memcpy(into, s->tail.data() + at, got);
    }
    s->delivered += got;
    return {true, got, 0, error_class::none};
  }
  fmtio::byte_source source(bool single_byte) { return {read, this, single_byte, false, nullptr}; }
};

// The longest record is read whole, with or without its line end; one byte
// more is error 22, found as soon as the buffer holds more than the
// longest record and its CR LF, so that a line that never ends neither
// fills the memory nor is read on for ever, a byte at a time or in blocks.
TEST(RecordCutting, ALineLongerThanTheLongestRecordIsTooLongAsSoonAsItPassesTheLimit) {
  constexpr std::size_t most = fmtio::max_record_length;
  struct row {
    std::size_t length;
    std::string tail;
    bool single_byte;
    bool record;  // else error 22
  };
  const row rows[] = {
      {most, "\r\nnext\n", false, true}, {most, "", false, true},
      {most + 1, "\n", false, false},     {most + 1, "", false, false},
      {SIZE_MAX, "", false, false},        {SIZE_MAX, "", true, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.length - most << " over, tail " << r.tail.size()
                                    << " single_byte " << r.single_byte);
    unit_state u(8192);
    long_line_source s{r.length, r.tail};
    runtime::message_id error = runtime::message_id::none;
    const record_status got = fmtio::cut_record(&u.c, s.source(r.single_byte), &error);
    EXPECT_LE(u.c.capacity, most + 2);
    EXPECT_LE(s.delivered, most + 2 + r.tail.size());
    if (r.record) {
      ASSERT_EQ(got, record_status::record);
      EXPECT_EQ(u.c.in.record_end - u.c.in.record_start, most);
    } else {
      EXPECT_EQ(got, record_status::failed);
      EXPECT_EQ(error, runtime::msg::record_too_long);
    }
  }
}

// A unit whose current record is `text`.
struct record_at {
  unit_state u{16};
  scripted_source s;
  explicit record_at(const std::string& text) {
    s.data = text + "\n";
    runtime::message_id error = runtime::message_id::none;
    EXPECT_EQ(fmtio::cut_record(&u.c, s.source(false), &error), record_status::record);
  }
  std::size_t column() const { return u.c.in.position - u.c.in.record_start; }
};

TEST(FieldInput, WidthCommaAndBlankCompletion) {
  const std::string sixty = std::string(55, 'x') + "   12";
  const std::string long_line = std::string(9000, '-') + " 1.5000E+00";
  struct row {
    std::string record;
    std::uint32_t skip;
    std::uint32_t w;
    bool comma_ends;
    std::string text;
    std::size_t column;  // position after the field
    std::uint64_t skipped;
  };
  const row rows[] = {
      {sixty, 55, 11, true, "   12      ", 60, 6},
      {std::string(40, 'x'), 55, 11, true, std::string(11, ' '), 40, 26},
      {"  12,      9", 0, 11, true, "  12", 5, 0},
      {",5", 0, 11, true, "", 1, 0},
      {"a,b,c", 0, 5, false, "a,b,c", 5, 0},
      {"", 0, 3, false, "   ", 0, 3},
      {"\tname", 0, 80, false, "\tname" + std::string(75, ' '), 5, 75},
      {long_line, 9000, 11, true, " 1.5000E+00", 9011, 0},
      {"abc", 0, 300, false, "abc" + std::string(297, ' '), 3, 297},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.record.substr(0, 20));
    record_at at(r.record);
    if (r.skip) fmtio::skip_right_input(&at.u.c, r.skip);
    char spare[256];
    fmtio::field_text t{};
    ASSERT_TRUE(fmtio::take_field(&at.u.c, r.w, r.comma_ends, spare, sizeof spare, &t));
    EXPECT_EQ(std::string(t.text, t.length), r.text);
    EXPECT_EQ(at.column(), r.column);
    EXPECT_EQ(at.u.c.in.skipped_past_end, r.skipped);
    std::free(t.heap);
  }
}

TEST(FieldInput, SkippingBeyondTheEndKeepsCountingAndANewRecordResetsIt) {
  record_at at(std::string(40, 'x') + "\nnext");
  fmtio::skip_right_input(&at.u.c, 55);
  fmtio::skip_right_input(&at.u.c, 5);
  EXPECT_EQ(at.column(), 40u);
  EXPECT_EQ(at.u.c.in.skipped_past_end, 20u);
  runtime::message_id error = runtime::message_id::none;
  ASSERT_EQ(fmtio::cut_record(&at.u.c, at.s.source(false), &error), record_status::record);
  EXPECT_EQ(at.column(), 0u);
  EXPECT_EQ(at.u.c.in.skipped_past_end, 0u);
}

TEST(FieldInput, ConversionFailuresAndWhatTheItemHolds) {
  const fmtio::field i11{fmtio::format_kind::integer_field, 11, 1, 0};
  const fmtio::field e11{fmtio::format_kind::exponent_field, 11, 4, 0};
  struct int_row {
    std::string text;
    runtime::message_id error;
    std::int32_t value;
  };
  for (const int_row& r : {int_row{"   1 2", runtime::message_id::none, 12},
                           int_row{"\t12", runtime::msg::input_conversion, 0},
                           int_row{"99999999999", runtime::msg::input_conversion, 0}}) {
    SCOPED_TRACE(r.text);
    std::int32_t v = -1;
    EXPECT_EQ(fmtio::convert_field(i11, 0, r.text.data(), r.text.size(),
                                    fmtio::input_item::read_integer(v)),
              r.error);
    EXPECT_EQ(v, r.value);
  }
  float f = -1.0f;
  const std::string huge = " 1.0000E+39";
  EXPECT_EQ(fmtio::convert_field(e11, 1, huge.data(), huge.size(), fmtio::input_item::read_real(f)),
            runtime::msg::input_conversion);
  EXPECT_NE(f, -1.0f) << "the scanner's result is stored";
  EXPECT_EQ(fmtio::convert_field(e11, 1, "", 0, fmtio::input_item::read_real(f)), runtime::message_id::none);
  EXPECT_EQ(f, 0.0f);
  EXPECT_FALSE(std::signbit(f));
  std::int32_t n = 0;
  EXPECT_FALSE(fmtio::field_takes(e11, fmtio::input_item::read_integer(n)));
  EXPECT_FALSE(fmtio::field_takes(i11, fmtio::input_item::read_real(f)));
}

}  // namespace
