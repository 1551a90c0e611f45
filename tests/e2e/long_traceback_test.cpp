// End to end, the long traceback of FOR_ENABLE_VERBOSE_STACK_TRACE as a
// user debugging a failure reads it: after a processor exception the saved
// processor context and then the frames from the faulting one outward; after
// a severe diagnostic without an exception the frames alone. The frames must
// be one chain: each returns where the next one is, and the stack addresses
// grow outward. Where the program can fault: a fault signal on POSIX; under
// the emulator, whose sent signals reach the program as failed reads, the
// noncontinuable exception that the program raises itself on request.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/runner.h"

namespace {

struct frame_block {
  unsigned number = 0;
  std::uint64_t pc = 0, ret = 0, frame = 0, stack = 0;
  int flat_addresses = 0;  // address lines with segment 0000 and the flat mode
  int params = 0;          // parameter lines
};

struct long_traceback {
  bool heading = false;
  std::vector<std::pair<std::string, std::string>> context;  // register, digits
  std::vector<frame_block> frames;
};

std::uint64_t hex(const std::string& digits) { return std::stoull(digits, nullptr, 16); }

// Reads the long form out of the error stream, whose lines end in CR LF.
long_traceback parse(const std::string& err) {
  long_traceback t;
  std::istringstream in(err);
  std::string line;
  enum { before, context, frames } part = before;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "Traceback symbolic or hex stack dump follows:") {
      t.heading = true;
    } else if (line == "Saved processor context:") {
      part = context;
    } else if (line.rfind("--------- Frame # ", 0) == 0) {
      part = frames;
      t.frames.emplace_back();
      t.frames.back().number = static_cast<unsigned>(std::stoul(line.substr(18)));
    } else if (part == context && line.size() > 16 && line.rfind("  ", 0) == 0) {
      t.context.emplace_back(line.substr(2, line.find(':') - 2), line.substr(16));
    } else if (part == frames && line.rfind("  Addr", 0) == 0) {
      std::istringstream fields(line);
      std::string name, offset_word, offset, segment_word, segment, mode_word, mode;
      fields >> name >> offset_word >> offset >> segment_word >> segment >> mode_word >> mode;
      frame_block& f = t.frames.back();
      const std::uint64_t value = hex(offset);
      if (name == "AddrPC:") f.pc = value;
      if (name == "AddrReturn:") f.ret = value;
      if (name == "AddrFrame:") f.frame = value;
      if (name == "AddrStack:") f.stack = value;
      if (segment == "0000" && mode == "AddrModeFlat") ++f.flat_addresses;
    } else if (part == frames && line.rfind("  Params[", 0) == 0) {
      ++t.frames.back().params;
    }
  }
  return t;
}

std::string register_value(const long_traceback& t, std::initializer_list<const char*> names) {
  for (const auto& [name, digits] : t.context)
    for (const char* wanted : names)
      if (name == wanted) return digits;
  return "";
}

// The frames as one chain from the first outward.
void expect_one_chain(const long_traceback& t) {
  ASSERT_GE(t.frames.size(), 2u);
  for (std::size_t i = 0; i < t.frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const frame_block& f = t.frames[i];
    EXPECT_EQ(f.number, i);
    EXPECT_EQ(f.flat_addresses, 4);
    EXPECT_EQ(f.params, 4);
    EXPECT_NE(f.pc, 0u);
    EXPECT_NE(f.stack, 0u);
    if (i + 1 == t.frames.size()) break;
    EXPECT_EQ(f.ret, t.frames[i + 1].pc);
    EXPECT_LT(f.stack, t.frames[i + 1].stack);
  }
}

struct long_form : ::testing::Test {
  std::string dir = e2e::make_temp_dir();
  e2e::run_options options() {
    e2e::run_options o;
    o.cwd = dir;
    o.env = {{"FOR_ENABLE_VERBOSE_STACK_TRACE", "1"}};
    o.unset = {"FOR_DISABLE_STACK_TRACE", "FORT0", "FOR_DIAGNOSTIC_LOG_FILE", "FOR_ACCEPT", "FOR_TYPE"};
    return o;
  }
};

TEST_F(long_form, ASevereDiagnosticWithoutAFaultListsTheFramesAlone) {
  auto o = options();
  o.input = "data.txt\nout.txt\n";
  auto r = e2e::run_program(o);
  EXPECT_EQ(r.status, 29);
  const long_traceback t = parse(r.err);
  EXPECT_TRUE(t.heading) << r.err;
  EXPECT_TRUE(t.context.empty()) << r.err;
  EXPECT_EQ(r.err.find("Saved processor context:"), std::string::npos);
  expect_one_chain(t);
}

TEST_F(long_form, AFaultDumpsItsContextAndTheFramesStartWhereItArose) {
  e2e::run_result r;
  if (e2e::program_is_windows()) {
    auto o = options();
    o.input = "data.txt\nout.txt\n";
    o.env.push_back({"FOR_GENERATE_DEBUG_EXCEPTION", "1"});
    r = e2e::run_program(o);
    EXPECT_EQ(r.status, 169);
  } else {
    r = e2e::run_on_terminal(options(), {{" THE INPUT FILE NAME\r\n", "", SIGSEGV}});
    EXPECT_EQ(r.status, 157);
  }
  const long_traceback t = parse(r.err);
  ASSERT_TRUE(t.heading) << r.err;
  ASSERT_FALSE(t.context.empty()) << r.err;
  // One register a line, every value in the digits of a pointer of the
  // program: all 8 or all 16.
  const std::size_t width = t.context.front().second.size();
  EXPECT_TRUE(width == 8 || width == 16) << width;
  for (const auto& [name, digits] : t.context) {
    EXPECT_EQ(digits.size(), width) << name;
    EXPECT_EQ(digits.find_first_not_of("0123456789ABCDEF"), std::string::npos) << name << ": " << digits;
  }
  const std::string ip = register_value(t, {"Rip", "Eip", "Pc"});
  const std::string sp = register_value(t, {"Rsp", "Esp", "Sp"});
  ASSERT_FALSE(ip.empty()) << r.err;
  ASSERT_FALSE(sp.empty()) << r.err;
  ASSERT_FALSE(t.frames.empty()) << r.err;
  EXPECT_EQ(hex(ip), t.frames.front().pc) << r.err;
  EXPECT_EQ(hex(sp), t.frames.front().stack) << r.err;
  expect_one_chain(t);
}

}  // namespace
