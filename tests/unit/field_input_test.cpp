// Numeric fields scanned where they stand against the long way (the field
// taken by the comma rule and blank completion, then converted): that no
// scanner accepts a text with a comma, which the short way rests on; and the
// same item bits, the same verdict, the same position and columns skipped,
// on a table of fields that a comma, the record end or an invalid text takes
// off the short way, and on generated records full of commas, blanks, signs,
// points, exponent letters and digits.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fmtio/input/field_input.h"
#include "unit/unit_state.h"

namespace {

using fmtio::format_kind;
using unit_test::unit_state;

// What taking one field leaves.
struct outcome {
  runtime::message_id error;
  std::uint32_t bits;  // the item, whichever type
  std::size_t position;
  std::uint64_t skipped;
  bool operator==(const outcome&) const = default;
};

struct record {
  unit_state u{512};
  record(const std::string& text, std::size_t start) {
    std::memcpy(u.c.buffer, text.data(), text.size());
    u.c.in.record_start = 0;
    u.c.in.record_end = text.size();
    u.c.in.position = start;
    u.c.in.skipped_past_end = 0;
  }
};

// The item of a field, over a value of its own type, and the value's bits.
struct target {
  std::int32_t integer = -559038737;  // 0xDEADBEEF
  float real = -1.5f;
  fmtio::input_item item(const fmtio::field& f) {
    return f.kind == format_kind::integer_field ? fmtio::input_item::read_integer(integer)
                                                : fmtio::input_item::read_real(real);
  }
  std::uint32_t bits(const fmtio::field& f) const {
    std::uint32_t b = 0;
    if (f.kind == format_kind::integer_field) {
      std::memcpy(&b, &integer, sizeof b);
    } else {
      std::memcpy(&b, &real, sizeof b);
    }
    return b;
  }
};

// The long way, as the statements took every field before: the field
// taken by the comma rule and blank completion, then converted.
outcome by_the_long_way(record& r, const fmtio::field& f, int k, target& v) {
  char spare[256];
  fmtio::field_text t{};
  EXPECT_TRUE(fmtio::take_field(&r.u.c, f.width, true, spare, sizeof spare, &t));
  const runtime::message_id err = fmtio::convert_field(f, k, t.text, t.length, v.item(f));
  std::free(t.heap);
  return {err, v.bits(f), r.u.c.in.position, r.u.c.in.skipped_past_end};
}

outcome long_way(const std::string& text, std::size_t start, const fmtio::field& f, int k) {
  record r(text, start);
  target v;
  return by_the_long_way(r, f, k, v);
}

// In place where it can be, the long way where it cannot.
outcome in_place_first(const std::string& text, std::size_t start, const fmtio::field& f, int k) {
  record r(text, start);
  target v;
  const fmtio::input_item it = v.item(f);
  if (fmtio::convert_in_place(&r.u.c, f, k, {&it, 1}) == 1)
    return {runtime::message_id::none, v.bits(f), r.u.c.in.position, r.u.c.in.skipped_past_end};
  return by_the_long_way(r, f, k, v);
}

const fmtio::field real_field{format_kind::exponent_field, 11, 4, 0};
const fmtio::field count_field{format_kind::integer_field, 11, 1, 0};

// What scanning in place rests on: a comma anywhere in a field's text, in
// place of any character or added at either end, makes both scanners fail,
// whatever the scale factor, digits and blank handling.
TEST(FieldInput, NeitherScannerAcceptsAComma) {
  const std::string fields[] = {" 1.0000E+06", " 1.000000+6", "  -3.25D-02", "       12.5",
                                "      1 2 3", "    1.5q+10", "         -7", "+4", "9", "."};
  for (const std::string& valid : fields) {
    std::vector<std::string> texts{"," + valid, valid + ","};
    for (std::size_t i = 0; i < valid.size(); ++i) {
      std::string t = valid;
      t[i] = ',';
      texts.push_back(t);
    }
    for (const std::string& t : texts) {
      SCOPED_TRACE("'" + t + "'");
      for (std::uint32_t options : {0u, convert::ignore_blanks}) {
        std::int32_t i = 0;
        EXPECT_NE(convert::scan_integer_field(t.data(), t.size(), options, &i),
                  convert::scan_status::ok);
        for (int k : {-2, 0, 1, 3})
          for (unsigned d : {0u, 4u, 9u}) {
            float v = 0;
            EXPECT_NE(convert::scan_real_field(t.data(), t.size(), k, d, options, &v),
                      convert::scan_status::ok);
          }
      }
    }
  }
}

TEST(FieldInput, InPlaceTakesWhatTheCommaRuleTakes) {
  struct row {
    std::string record;
    std::size_t start;
    fmtio::field f;
  };
  const row rows[] = {
      {" 1.0000E+06 2.5000E+00", 0, real_field},
      {" 1.0000E+06 2.5000E+00", 11, real_field},
      {" 1.0000E+06,2.5000E+00", 0, real_field},  // the comma is the next field's column
      {"  1.5,     ", 0, real_field},               // a comma ends the field early
      {",5         ", 0, real_field},
      {" 1.0000E+06", 5, real_field},  // runs past the record end
      {"  1.0x00E+6", 0, real_field},  // invalid
      {"  12,      9", 0, count_field},
      {"         12", 0, count_field},
      {"     1 2   ", 0, count_field},
      {"    12", 0, count_field},
      {"99999999999", 0, count_field},  // out of range
      {"    1,2,3,4", 0, count_field},
      {"", 0, count_field},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.record + " at " + std::to_string(r.start));
    EXPECT_EQ(in_place_first(r.record, r.start, r.f, 1), long_way(r.record, r.start, r.f, 1));
  }
}

TEST(FieldInput, InPlaceAgreesWithTheLongWayOnGeneratedRecords) {
  std::mt19937 rng(25);
  const std::string alphabet = "0123456789      ,,+-..EeDdQq\t x";
  auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  int in_place = 0;
  for (int i = 0; i < 200000; ++i) {
    std::string text(pick(30), ' ');
    for (char& ch : text) ch = alphabet[pick(alphabet.size())];
    // Most fields look like numbers: a run of digits with a point and an
    // exponent, a comma thrown in now and then.
    if (pick(2) == 0) {
      text = " " + std::to_string(rng() % 100000) + "." + std::to_string(rng() % 10000) + "E" +
             (pick(2) ? "+" : "-") + std::to_string(rng() % 40);
      if (pick(3) == 0) text[pick(text.size())] = ',';
      text += std::string(pick(12), ' ');
    }
    const std::size_t start = text.empty() ? 0 : pick(text.size() + 1);
    fmtio::field f = pick(3) == 0 ? count_field : real_field;
    f.width = static_cast<std::uint32_t>(pick(16));
    f.digits = static_cast<std::uint8_t>(pick(6));
    const int k = static_cast<int>(pick(5)) - 2;
    SCOPED_TRACE(testing::Message() << "'" << text << "' at " << start << " w " << f.width);
    const outcome want = long_way(text, start, f, k);
    ASSERT_EQ(in_place_first(text, start, f, k), want);
    {
      record r(text, start);
      target v;
      const fmtio::input_item it = v.item(f);
      if (fmtio::convert_in_place(&r.u.c, f, k, {&it, 1}) == 1) ++in_place;
    }
  }
  // The comparison is only worth something when both ways are taken often.
  EXPECT_GT(in_place, 20000);
}

// Fields of one step taken in place as a run: the run stops at the first
// field that is not usual, or whose item is of another type, with that
// field's position left where it starts.
TEST(FieldInput, ARunInPlaceStopsAtTheFirstFieldNotTakenThere) {
  struct row {
    const char* text;
    int integer_at;  // the item that is an integer (-1: none)
    std::size_t taken;
  };
  const row rows[] = {
      {" 1.0000E+00 2.0000E+00 3.0000E+00", -1, 3},
      {" 1.0000E+00 2.0000,+00 3.0000E+00", -1, 1},
      {" 1.0000E+00 2.0000E+00 3.0000", -1, 2},
      {"x1.0000E+00 2.0000E+00 3.0000E+00", -1, 0},
      {" 1.0000E+00 2.0000E+00 3.0000E+00", 1, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    record rec(r.text, 0);
    float reals[3] = {0, 0, 0};
    std::int32_t integer = 0;
    std::vector<fmtio::input_item> items;
    for (int i = 0; i < 3; ++i)
      items.push_back(i == r.integer_at ? fmtio::input_item::read_integer(integer)
                                        : fmtio::input_item::read_real(reals[i]));
    ASSERT_EQ(fmtio::convert_in_place(&rec.u.c, real_field, 1, items), r.taken);
    EXPECT_EQ(rec.u.c.in.position, 11 * r.taken);
    for (std::size_t i = 0; i < r.taken; ++i) EXPECT_EQ(reals[i], static_cast<float>(i + 1));
  }
}

}  // namespace
