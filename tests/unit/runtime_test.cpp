// The run-time room without ending the process: environment switches, the
// catalogue, the text of a diagnostic line and of the system-text line, the
// text-stream translation, the traceback layout, the exception table and
// the console event names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "platform/exception_codes.h"
#include "runtime/diagnostics/catalogue.h"
#include "runtime/lifecycle/console_events.h"
#include "runtime/diagnostics/diagnostic_format.h"
#include "runtime/diagnostics/diagnostics.h"
#include "runtime/env_switch.h"
#include "runtime/diagnostics/fault_report.h"
#include "runtime/lifecycle/processor_exceptions.h"
#include "runtime/diagnostics/traceback.h"

namespace {

using namespace runtime;

// ------------------------------------------------------------ switches

TEST(EnvSwitch, TruthOfValues) {
  struct row {
    const char* value;
    bool expected;
  } rows[] = {
      {nullptr, false}, {"", false},    {"0", false},    {"00", false},  {"no", false},
      {"+1", false},    {" 1", false},  {"1 ", false},   {"-1", false},  {"F", false},
      {"1", true},      {"01", true},   {"10", true},    {"Yes", true},  {"true", true},
      {"t", true},      {"T", true},    {"y", true},     {"Yo!", true},
  };
  for (const row& r : rows)
    EXPECT_EQ(switch_value_is_true(r.value), r.expected) << (r.value ? r.value : "(unset)");
}

// ------------------------------------------------------------ catalogue

TEST(Catalogue, EveryNumberOnceWithOneSeverityAndCrLfEnding) {
  std::set<int> numbers;
  for (const message& m : catalogue()) {
    SCOPED_TRACE(shown_number(m.id));
    EXPECT_EQ(static_cast<std::uint32_t>(m.id) & 0x3FFF0000u, 0u);
    EXPECT_TRUE(numbers.insert(shown_number(m.id)).second) << "number twice";
    std::string text = m.text;
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_EQ(text.find_first_of("\r\n"), text.size() - 2) << "line end inside";
    EXPECT_EQ(id_of(number_of(m.id)), m.id);
    EXPECT_EQ(find_message(m.id), m.text);
  }
}

// A message is found under its number and its one severity only. (That
// every message issued by name is in the catalogue the compiler checks: the
// names are looked up in it by number.)
TEST(Catalogue, AMessageIsFoundUnderItsOwnSeverityOnly) {
  EXPECT_EQ(id_of(number_of(msg::file_not_found)), msg::file_not_found);
  EXPECT_EQ(find_message(make_id(sev_error, 29)), nullptr);
  EXPECT_EQ(id_of(error_number{12345}), message_id::none);
}

// ------------------------------------------------------------ line text

std::string line(message_id id, int count, ...) {
  char filled[filled_area_size];
  std::va_list ap;
  va_start(ap, count);
  fill_message_text(filled, id, count, ap);
  va_end(ap);
  char out[2048];
  int n = compose_line(out, sizeof out, id, filled);
  EXPECT_EQ(static_cast<std::size_t>(n), std::string(out).size());
  return out;
}

TEST(DiagnosticLine, Composition) {
  EXPECT_EQ(line(msg::file_not_found, 2, 1, "C:\\work\\data.txt"),
            "forrtl: severe (29): file not found, unit 1, file C:\\work\\data.txt\r\n");
  EXPECT_EQ(line(msg::end_of_file, 2, -3, "CONIN$"),
            "forrtl: severe (24): end-of-file during read, unit -3, file CONIN$\r\n");
  // A name is an argument, never a format: its percent signs print as they are.
  EXPECT_EQ(line(msg::open_failure, 2, 2, "/tmp/100%s%d%n.txt"),
            "forrtl: severe (30): open failure, unit 2, file /tmp/100%s%d%n.txt\r\n");
  EXPECT_EQ(line(msg::interrupt_event, 1, "control-C"),
            "forrtl: error (200): program aborting due to control-C event\r\n");
  // Count 0: the text as it stands, inserts included.
  EXPECT_EQ(line(msg::interrupt_event, 0), "forrtl: error (200): program aborting due to %s event\r\n");
  EXPECT_EQ(line(make_id(sev_severe, 172), 2, 0x1234L, 0x1234L),
            "forrtl: severe (172): Program Exception - exception code = 0x1234 (4660)\r\n");
  EXPECT_EQ(line(make_id(sev_info, 297), 1, 3), "forrtl: info (297): 3 floating invalid traps\r\n");
  // Unknown ids: line feed only; the number is the low 16 bits, signed.
  EXPECT_EQ(line(make_id(sev_severe, 999), 2, 1, "x"), "forrtl: severe (999): Message not found\n");
  EXPECT_EQ(line(static_cast<message_id>(0x0000FFFFu), 0), "forrtl (-1): Message not found\n");
}

// The line is measured whole and cut at the area it is given, as snprintf
// would: a sized-to-fit buffer (the path without the full message buffer)
// gets the whole line, a smaller one its head, always ended.
TEST(DiagnosticLine, MeasuredWholeAndCutAtItsArea) {
  const char* filled = "file not found, unit 1, file x\r\n";
  const std::string whole = "forrtl: severe (29): file not found, unit 1, file x\r\n";
  EXPECT_EQ(compose_line(nullptr, 0, msg::file_not_found, filled), static_cast<int>(whole.size()));
  for (const std::size_t size : {whole.size() + 1, whole.size(), std::size_t{10}, std::size_t{1}}) {
    SCOPED_TRACE(size);
    std::vector<char> out(size, '?');
    EXPECT_EQ(compose_line(out.data(), size, msg::file_not_found, filled), static_cast<int>(whole.size()));
    EXPECT_EQ(std::string(out.data()), whole.substr(0, size - 1));
  }
}

TEST(DiagnosticLine, FilledTextIsCutAtItsArea) {
  const std::string name(500, 'n');
  const std::string got = line(msg::file_not_found, 2, 1, name.c_str());
  const std::string head = "forrtl: severe (29): ";
  ASSERT_EQ(got.size(), head.size() + filled_area_size - 1);
  EXPECT_EQ(got.substr(got.size() - 3), "nnn");  // the line end is cut off with the rest
}

TEST(SystemTextLine, TextOrFallback) {
  char out[256];
  compose_system_text_line(out, sizeof out, 32, "The process cannot access the file.\r\n");
  EXPECT_STREQ(out, "forrtl: The process cannot access the file.\r\n");
  compose_system_text_line(out, sizeof out, 123456, nullptr);
  EXPECT_STREQ(out, "forrtl: FormatMessage failed for sysmem message number 123456");
}

TEST(TextStream, LineFeedsBecomeCrLf) {
  struct row {
    std::string in, out;
  } rows[] = {
      {"", ""},
      {"abc", "abc"},
      {"a\r\n", "a\r\r\n"},
      {"\n\n", "\r\n\r\n"},
      {"Message not found\n", "Message not found\r\n"},
      {"\r", "\r"},
  };
  for (const row& r : rows) {
    std::string out(2 * r.in.size(), '?');
    out.resize(to_text_stream(r.in.data(), r.in.size(), out.data()));
    EXPECT_EQ(out, r.out);
  }
}

// ------------------------------------------------------------ traceback

platform::frame make_frame(std::uintptr_t pc, const char* module) {
  platform::frame f{};
  f.pc = pc;
  std::snprintf(f.module, sizeof f.module, "%s", module);
  return f;
}

// An address as the traceback writes it: zero-padded to all the digits of
// a pointer.
std::string address(const char* hex) {
  const std::size_t digits = 2 * sizeof(std::uintptr_t);
  return std::string(digits - std::strlen(hex), '0') + hex;
}

// The header of the short form, its address column as wide as an address
// and the two blanks after it.
std::string short_header() {
  return "Image              " + std::string("PC").append(2 * sizeof(std::uintptr_t), ' ') +
         "Routine            Line        Source             \n";
}

// Every column stands under its heading, and every frame line is as long
// as the others, whatever the address.
TEST(Traceback, ShortForm) {
  const bool wide = sizeof(std::uintptr_t) == 8;
  const platform::frame frames[] = {
      make_frame(0x1A2B, "/opt/relerr/bin/relerr"),
      make_frame(wide ? static_cast<std::uintptr_t>(0x7F00DEADBEEFull) : 0xDEADBEEFu, "/lib/x86_64-linux-gnu/libc.so.6"),
      make_frame(0x401000, "C:\\work\\a_module_name_longer_than_17.exe"),
      make_frame(0x10, ""),
  };
  char out[4096];
  std::size_t n = format_traceback(out, sizeof out, frames, 4, {});
  EXPECT_EQ(n, std::string(out).size());
  const std::string text(out);
  EXPECT_EQ(text, short_header() +
                      "relerr             " + address("1A2B") + "  Unknown               Unknown  Unknown\n"
                      "libc.so.6          " + address(wide ? "7F00DEADBEEF" : "DEADBEEF") +
                      "  Unknown               Unknown  Unknown\n"
                      "a_module_name_lon  " + address("401000") + "  Unknown               Unknown  Unknown\n"
                      "                   " + address("10") + "  Unknown               Unknown  Unknown\n");
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  ASSERT_EQ(lines.size(), 5u);
  // The left-aligned columns begin under their headings.
  for (const char* heading : {"Routine", "Source"}) {
    SCOPED_TRACE(heading);
    const std::size_t at = lines[0].find(heading);
    for (std::size_t i = 1; i < lines.size(); ++i) {
      ASSERT_LT(at, lines[i].size());
      EXPECT_TRUE(lines[i][at] != ' ' && lines[i][at - 1] == ' ') << lines[i];
    }
  }
  for (std::size_t i = 2; i < lines.size(); ++i) EXPECT_EQ(lines[i].size(), lines[1].size());
}

// The line of a fault's report is made by code of its own, without the
// heap; its bytes are those of the ordinary path. (The traceback has one
// layout, made without printf, that both paths use.)
TEST(FaultReport, SameTextAsTheOrdinaryPath) {
  struct row {
    std::uint32_t code;
    std::string expected;
  };
  const row rows[] = {
      {0xC0000005u, "forrtl: severe (157): Program Exception - access violation\r\n"},
      {0xC00000FDu, "forrtl: severe (170): Program Exception - stack overflow\r\n"},
      {0xC000008Eu, "forrtl: error (73): floating divide by zero\r\n"},
      {0xC0001234u, "forrtl: severe (172): Program Exception - exception code = 0x1234 (4660)\r\n"},
      {0x8000FFFFu, "forrtl: severe (172): Program Exception - exception code = 0xffff (65535)\r\n"},
  };
  for (const row& r : rows) {
    const message_id id = exception_message(r.code);
    const long low = static_cast<long>(r.code & 0xFFFFu);
    char out[512];
    const std::size_t n = compose_exception_line(id, low, out, sizeof out);
    EXPECT_EQ(std::string(out, n), r.expected) << std::hex << r.code;
    EXPECT_EQ(std::string(out, n), line(id, 2, low, low)) << std::hex << r.code;
  }
}

TEST(Traceback, ShortFormLimits) {
  platform::frame frames[30];
  for (int i = 0; i < 30; ++i) frames[i] = make_frame(0x1000u + static_cast<unsigned>(i), "m");
  char out[8192];
  std::string all(out, format_traceback(out, sizeof out, frames, 30, {}));
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 1 + short_traceback_frames);

  // With room for the header and one frame line, the second line is left
  // out whole rather than cut.
  const std::size_t digits = 2 * sizeof(std::uintptr_t);
  const std::size_t header = 19 + digits + 2 + 19 + 12 + 19 + 1,
                    frame_line = 17 + 2 + digits + 2 + 17 + 2 + 10 + 2 + 7 + 1;
  char small[header + frame_line + 10];
  std::string part(small, format_traceback(small, sizeof small, frames, 30, {}));
  EXPECT_EQ(part.size(), header + frame_line);
  EXPECT_EQ(std::string(small), part);
}

TEST(Traceback, VerboseFormBlocksUntilTheBufferIsFull) {
  platform::frame frames[100];
  for (int i = 0; i < 100; ++i) {
    frames[i] = make_frame(0x2000u + static_cast<unsigned>(i), "/x/prog");
    frames[i].return_address = frames[i].pc + 1;
  }
  traceback_options verbose;
  verbose.verbose = true;
  char out[4000];
  std::string text(out, format_traceback(out, sizeof out, frames, 100, verbose));
  EXPECT_EQ(text.rfind("\n\nTraceback symbolic or hex stack dump follows:\n", 0), 0u);
  EXPECT_NE(text.find("--------- Frame # 0 ---------------------------------------\n"), std::string::npos);
  EXPECT_NE(text.find("Image:          prog\n"), std::string::npos);
  EXPECT_NE(text.find("AddrPC:       Offset: " + address("2000") + "  Segment: 0000  Mode: AddrModeFlat\n"),
            std::string::npos);
  EXPECT_NE(text.find("AddrReturn:   Offset: " + address("2001")), std::string::npos);
  EXPECT_NE(text.find("Params[3]:"), std::string::npos);
  // Blocks are whole: the text ends with the last parameter line of a frame.
  EXPECT_TRUE(text.ends_with("  Params[3]:    " + address("0") + "\n"));
  EXPECT_EQ(text.find("Frame # 99 "), std::string::npos);
}

// Every field of a frame lands in its own line, and the saved context of a
// processor exception stands between the heading and the first frame, in
// all the digits of a pointer. Without a context there is no dump.
TEST(Traceback, VerboseFormCarriesTheFrameAddressesAndTheSavedContext) {
  platform::frame f = make_frame(0x401A2B, "C:\\work\\relerr.exe");
  f.return_address = 0x402C3D;
  f.frame_address = 0x12FF80;
  f.stack_address = 0x12FF40;
  const std::uintptr_t params[] = {0x11, 0x2222, 0x333333, 0x44444444};
  std::copy(std::begin(params), std::end(params), f.params);
  const platform::context_register registers[] = {{"Rax", 0xC0000005u}, {"Rip", 0x401A2B}, {"EFlags", 0x246}};
  traceback_options verbose;
  verbose.verbose = true;

  const auto pad = address;
  const std::string heading = "\n\nTraceback symbolic or hex stack dump follows:\n";
  const std::string dump = "\nSaved processor context:\n"
                           "  Rax:          " + pad("C0000005") + "\n"
                           "  Rip:          " + pad("401A2B") + "\n"
                           "  EFlags:       " + pad("246") + "\n";
  const std::string block =
      "\n--------- Frame # 0 ---------------------------------------\n"
      "Image:          relerr.exe\n"
      "Routine name:   Unknown\n"
      "Source file:    Unknown\n"
      "Line number:    Unknown\n"
      "Info from StackFrame is:\n"
      "  AddrPC:       Offset: " + pad("401A2B") + "  Segment: 0000  Mode: AddrModeFlat\n"
      "  AddrReturn:   Offset: " + pad("402C3D") + "  Segment: 0000  Mode: AddrModeFlat\n"
      "  AddrFrame:    Offset: " + pad("12FF80") + "  Segment: 0000  Mode: AddrModeFlat\n"
      "  AddrStack:    Offset: " + pad("12FF40") + "  Segment: 0000  Mode: AddrModeFlat\n"
      "  Params[0]:    " + pad("11") + "\n"
      "  Params[1]:    " + pad("2222") + "\n"
      "  Params[2]:    " + pad("333333") + "\n"
      "  Params[3]:    " + pad("44444444") + "\n";

  struct row {
    std::size_t room;
    bool with_context;
    std::string text;
  } rows[] = {
      {4096, true, heading + dump + block},
      {4096, false, heading + block},
      // The dump is whole or absent, and what does not fit ends the text.
      {heading.size() + dump.size() + block.size(), true, heading + dump},
      {heading.size() + dump.size(), true, heading},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.room);
    std::string out(r.room, '?');
    const std::span<const platform::context_register> context =
        r.with_context ? std::span<const platform::context_register>(registers) : std::span<const platform::context_register>();
    out.resize(format_traceback(out.data(), out.size(), &f, 1, verbose, context));
    EXPECT_EQ(out, r.text);
  }

  // The short form shows none of it.
  char short_form[512];
  std::string text(short_form, format_traceback(short_form, sizeof short_form, &f, 1, {}, registers));
  EXPECT_EQ(text, short_header() + "relerr.exe         " + pad("401A2B") + "  Unknown               Unknown  Unknown\n");
}

TEST(Traceback, FilePart) {
  struct row {
    const char* path;
    const char* part;
  } rows[] = {{"", ""}, {"a.exe", "a.exe"}, {"/usr/lib/libm.so.6", "libm.so.6"}, {"C:\\w\\x.dll", "x.dll"},
              {"dir/", ""}};
  for (const row& r : rows) EXPECT_STREQ(file_part(r.path), r.part);
}

// ------------------------------------------------------------ exceptions and events

// The low 16 bits of a code pick its message, whatever the high bits; a code
// that the table does not name gives 172, and so does the code that the
// POSIX backend gives a signal without an exception of its own.
TEST(ProcessorExceptions, MessageByLow16Bits) {
  namespace code = platform::exception_code;
  struct row {
    std::uint32_t code;
    message_id id;
  } rows[] = {
      {code::access_violation, make_id(sev_severe, 157)},
      {0x00000005u, make_id(sev_severe, 157)},
      {0x12340005u, make_id(sev_severe, 157)},
      {code::stack_overflow, make_id(sev_severe, 170)},
      {code::noncontinuable_exception, msg::noncontinuable},
      {code::float_inexact_result, make_id(sev_severe, 140)},
      {code::float_divide_by_zero, make_id(sev_error, 73)},
      {0xC0001234u, make_id(sev_severe, 172)},
      {0xE06D7363u, make_id(sev_severe, 172)},
      {code::error_severity | 31u, make_id(sev_severe, 172)},
  };
  for (const row& r : rows) EXPECT_EQ(exception_message(r.code), r.id) << std::hex << r.code;
}

// No exception code leads to "Message not found".
TEST(ProcessorExceptions, EveryCodeHasItsText) {
  for (std::uint32_t low = 0; low <= 0xFFFFu; ++low)
    ASSERT_NE(find_message(exception_message(platform::exception_code::error_severity | low)), nullptr)
        << std::hex << low;
}

TEST(ConsoleEvents, Names) {
  EXPECT_STREQ(console_event_name(0), "control-C");
  EXPECT_STREQ(console_event_name(1), "control-BREAK");
  EXPECT_STREQ(console_event_name(2), "window-CLOSE");
  EXPECT_EQ(console_event_name(3), nullptr);
  EXPECT_FALSE(console_control_handler(5));
}

// ------------------------------------------------------------ writing

// A diagnostic that returns, with display off and a log file: the log gets
// the line through the text stream, CR LF ending and all.
TEST(DiagnosticOutput, LogFileCopyWithDisplayDisabled) {
  const std::string log = ::testing::TempDir() + "runtime_diag.log";
  std::remove(log.c_str());
  { std::ofstream(log, std::ios::binary) << "before\n"; }
  ::setenv("FOR_DIAGNOSTIC_LOG_FILE", log.c_str(), 1);
  ::setenv("FOR_DISABLE_DIAGNOSTIC_DISPLAY", "1", 1);
  ::unsetenv("FORT0");
  ::testing::internal::CaptureStderr();
  issue_diagnostic(msg::interrupt_event, 1, "control-BREAK");
  issue_diagnostic(make_id(sev_info, 4321), 0);
  const std::string shown = ::testing::internal::GetCapturedStderr();
  ::unsetenv("FOR_DIAGNOSTIC_LOG_FILE");
  ::unsetenv("FOR_DISABLE_DIAGNOSTIC_DISPLAY");

  std::ifstream in(log, std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(),
            "before\n"
            "forrtl: error (200): program aborting due to control-BREAK event\r\r\n"
            "forrtl: info (4321): Message not found\r\n");
  EXPECT_EQ(shown, "");
  std::remove(log.c_str());
}

}  // namespace
