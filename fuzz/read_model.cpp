// The reference model of reading the input file (read_model.h).
#include "fuzz/read_model.h"

#include <cstring>

#include "convert/integer_scan.h"
#include "convert/real_scan.h"

namespace fuzz {
namespace {

// Cuts a file's bytes into records, then walks them in order: one skipped, one holding the count,
// then twice a skipped record and a table of 2 * count reals. One reader keeps the position and
// writes values and errors straight into the returned outcome. The first failure stops the walk,
// leaving what was stored before it.
constexpr std::uint32_t end_of_file = 0xC0000018u;
constexpr std::uint32_t conversion_error = 0xC0000040u;

// Takes a numeric field of w columns from column `at`: a comma ends it
// early and is consumed; past the record end it is blank-filled.
std::string take(const std::string& record, std::size_t& at, std::size_t w) {
  std::string f;
  while (f.size() < w) {
    if (at >= record.size()) {
      f.append(w - f.size(), ' ');
      break;
    }
    const char ch = record[at++];
    // A comma right after w full columns is not consumed here; it makes the next field empty.
    if (ch == ',') break;
    f.push_back(ch);
  }
  return f;
}

struct reader {
  const std::vector<std::string>& records;
  std::size_t next = 0;
  read_outcome& out;

  // False at the end of the file, which is then the outcome.
  bool record(const std::string** r) {
    if (next == records.size()) {
      out.error = end_of_file;
      return false;
    }
    *r = &records[next++];
    return true;
  }

  // Takes one record even when n is zero or negative, and another only when a further value is
  // due: n = 3 fills one record, n = 4 needs two.
  bool table(std::int64_t n) {
    const std::string* r = nullptr;
    if (!record(&r)) return false;
    std::size_t at = 0, in_record = 0;
    for (std::int64_t i = 0; i < 2 * n; ++i) {
      if (in_record == 6) {
        if (!record(&r)) return false;
        at = 0;
        in_record = 0;
      }
      const std::string f = take(*r, at, 11);
      ++in_record;
      float v = 0.0f;
      const convert::scan_status status = convert::scan_real_field(
          f.data(), f.size(), 1, 4, convert::ignore_blanks, &v);
      std::uint32_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      // Stored before the status is checked, so a failed field's bits are the last value.
      out.values.push_back(bits);
      if (status != convert::scan_status::ok) {
        out.error = conversion_error;
        return false;
      }
    }
    return true;
  }
};

}  // namespace

std::vector<std::string> cut_records(const std::string& file) {
  std::vector<std::string> records;
  std::size_t at = 0;
  while (at < file.size()) {
    std::size_t lf = file.find('\n', at);
    const std::size_t end = lf == std::string::npos ? file.size() : lf;
    std::string r = file.substr(at, end - at);
    if (!r.empty() && r.back() == '\r') r.pop_back();
    // Tested after the carriage return is dropped, so Ctrl-Z followed by CR LF ends the file too.
    if (r == "\x1a") break;
    records.push_back(std::move(r));
    at = lf == std::string::npos ? file.size() : lf + 1;
  }
  return records;
}

read_outcome model_read(const std::string& file) {
  const std::vector<std::string> records = cut_records(file);
  read_outcome out;
  reader rd{records, 0, out};
  const std::string* r = nullptr;
  if (!rd.record(&r) || !rd.record(&r)) return out;
  // Column 56 is index 55; a shorter record starts at its end and gives eleven blanks.
  std::size_t at = r->size() < 55 ? r->size() : 55;
  const std::string f = take(*r, at, 11);
  if (convert::scan_integer_field(f.data(), f.size(), convert::ignore_blanks,
                                         &out.count) != convert::scan_status::ok) {
    out.error = conversion_error;
    return out;
  }
  const std::int64_t n = out.count;
  if (!rd.record(&r) || !rd.table(n) || !rd.record(&r) || !rd.table(n)) return out;
  if (rd.next < records.size()) {
    out.next_exists = true;
    out.next = records[rd.next].substr(0, 80);
    out.next.resize(80, ' ');
  }
  return out;
}

}  // namespace fuzz
