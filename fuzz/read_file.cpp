// Fuzz target: a whole input file read in process through the program's own
// input statements (OPEN, record cutting, field taking, format control and
// the scanners), exactly in the order of the main sequence, then compared
// with the plain model of read_model.h. A severe failure, which would end
// the process, comes back here as an exception through the harness hook;
// closing every unit then leaves the unit table as at start-up.
//
// What must hold: the same outcome as the model (the failure's message id,
// the count, the bits of every value stored, the value of a failing field
// included), the same outcome a second time, and the record after the
// second table being the one that the model says comes next, so that every
// statement consumed exactly its records.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "app/formats.h"
#include "fmtio/statement.h"
#include "fmtio/units/unit.h"
#include "fuzz/read_model.h"
#include "runtime/lifecycle/harness_hook.h"

namespace {

using fmtio::input_item;
using fmtio::mark;

struct severe_failure {
  runtime::message_id id;
};

[[noreturn]] void throw_severe(runtime::message_id id) { throw severe_failure{id}; }

void check(bool ok) {
  if (!ok) std::abort();
}

void show(const char* who, const fuzz::read_outcome& o) {
  std::fprintf(stderr, "%s: error %08x count %d, %zu values:", who, o.error, o.count,
               o.values.size());
  for (std::uint32_t v : o.values) std::fprintf(stderr, " %08x", v);
  std::fprintf(stderr, "\n  next %s '%s'\n", o.next_exists ? "record" : "none", o.next.c_str());
}

std::string file_path;

void open_input() { fmtio::open_unit(1, file_path, fmtio::open_status::old); }

void skip_record(fmtio::statement_context& ctx) {
  ctx.clear();
  fmtio::read_list_directed(ctx, 1);
}

std::uint32_t bits_of(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

void read_table(fmtio::statement_context& ctx, std::int64_t n, fuzz::read_outcome& out) {
  ctx.clear();
  fmtio::read_formatted(ctx, 1, app::pairs_format, {}, mark::more_items);
  for (std::int64_t i = 0; i < 2 * n; ++i) {
    // A value that the statement does not store would show as this.
    float v = -12345.0f;
    const input_item it = input_item::read_real(v);
    try {
      fmtio::read_more(ctx, {&it, 1}, mark::more_items);
    } catch (const severe_failure& f) {
      // A field that does not convert still leaves the scanner's result.
      if (f.id == runtime::msg::input_conversion) out.values.push_back(bits_of(v));
      throw;
    }
    out.values.push_back(bits_of(v));
  }
  fmtio::read_more(ctx, {}, mark::end_of_list);
}

// The main sequence's reads, then one more: the record after the second
// table, as an 80-column name would be read.
fuzz::read_outcome program_read() {
  fuzz::read_outcome out;
  fmtio::statement_context ctx;
  try {
    open_input();
    skip_record(ctx);
    const input_item count = input_item::read_integer(out.count);
    ctx.clear();
    fmtio::read_formatted(ctx, 1, app::count_in_format, {&count, 1}, mark::end_of_list);
    skip_record(ctx);
    const std::int64_t n = out.count;
    read_table(ctx, n, out);
    skip_record(ctx);
    read_table(ctx, n, out);
  } catch (const severe_failure& f) {
    out.error = static_cast<std::uint32_t>(f.id);
  }
  if (out.error == 0) {
    char next[80];
    std::memset(next, '?', sizeof next);
    const input_item it = input_item::read_chars(next, sizeof next);
    try {
      ctx.clear();
      fmtio::read_formatted(ctx, 1, app::name_format, {&it, 1}, mark::end_of_list);
      out.next_exists = true;
      out.next.assign(next, sizeof next);
    } catch (const severe_failure& f) {
      check(f.id == runtime::msg::end_of_file);  // only the end of the file may follow
    }
  }
  fmtio::close_all_units();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Diagnostics are the harness's outcome, not output.
  setenv("FOR_DISABLE_DIAGNOSTIC_DISPLAY", "1", 1);
  setenv("FOR_DISABLE_STACK_TRACE", "1", 1);
  unsetenv("FOR_DIAGNOSTIC_LOG_FILE");
  unsetenv("FORT0");
  runtime::set_severe_hook_for_harness(throw_severe);
  const char* dir = std::getenv("TMPDIR");
  file_path = std::string(dir && *dir ? dir : "/tmp") + "/relerr_fuzz_read_" +
              std::to_string(getpid()) + ".dat";
  std::atexit([] { unlink(file_path.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  {
    int fd = open(file_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    check(fd >= 0);
    check(write(fd, file.data(), file.size()) == static_cast<ssize_t>(file.size()));
    close(fd);
  }
  const fuzz::read_outcome expected = fuzz::model_read(file);
  const fuzz::read_outcome got = program_read();
  const fuzz::read_outcome again = program_read();
  for (const fuzz::read_outcome* o : {&got, &again}) {
    if (o->error != expected.error || o->count != expected.count ||
        o->values != expected.values || o->next_exists != expected.next_exists ||
        o->next != expected.next) {
      show("model", expected);
      show("program", *o);
      std::abort();
    }
  }
  return 0;
}
