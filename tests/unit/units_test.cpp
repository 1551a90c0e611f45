// Units and file connection below the whole program: the device-name test,
// the trimming of typed names, the absolute form of a name, claiming a unit,
// what an OPEN leaves in the connection record for the names that do not
// open a file of their own, and when two units on one file conflict.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "fmtio/units/device_table.h"
#include "fmtio/statement.h"
#include "fmtio/units/unit.h"
#include "platform/platform.h"
#include "runtime/lifecycle/run_end.h"

namespace {

using namespace std::string_literals;

TEST(DeviceNames, BaseLengthExtensionAndFirstLetterDecide) {
  using fmtio::device;
  struct row {
    std::string name;
    device kind;  // device::none for an ordinary file
    bool console_by_statement;
    std::size_t length;  // the device name cut at its dot
  };
  constexpr device none = device::none;
  constexpr device out = device::standard_output;
  constexpr device by_name = device::by_name;
  constexpr device serial = device::serial_port;
  const row rows[] = {
      {"CON", out, true, 3},
      {"con.dat", out, true, 3},
      {"Con.", out, true, 3},
      {"CONIN$", device::standard_input, false, 6},
      {"conout$", out, false, 7},
      {"CONIN$.txt", none, false, 0},
      {"conout$.log", none, false, 0},
      {"prn.txt", by_name, false, 3},
      {"Nul.dat", device::null_device, false, 3},
      {"aux.x", serial, false, 3},
      {"COM1.a", serial, false, 4},
      {"com4", by_name, false, 4},
      {"LPT3", by_name, false, 4},
      {"lpt1.dat", none, false, 0},
      {"USER", device::console_alias, false, 4},
      {"user.txt", none, false, 0},
      {"ERR", device::standard_error, false, 3},
      {"err.log", none, false, 0},
      {"LINE", serial, false, 4},
      {"line.x", none, false, 0},
      // A directory part in front, a base of another length, a name that
      // only begins like a device, and an extension that is not the last.
      {"d/CON", none, false, 0},
      {"./NUL", none, false, 0},
      {"sub/CONIN$", none, false, 0},
      {"COM5", none, false, 0},
      {"CONS", none, false, 0},
      {"CONIN", none, false, 0},
      {"con.a.b", none, false, 0},
      {"a.b.con", none, false, 0},
      {"", none, false, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    fmtio::device_result d = fmtio::match_device_name(r.name.data(), r.name.size());
    // The printer, serial and null names are devices only where the system
    // has them; elsewhere they are ordinary file names, extension or not.
    const bool system_device = r.kind == by_name || r.kind == serial || r.kind == device::null_device;
    if (system_device && !platform::has_named_devices()) {
      EXPECT_EQ(d.kind, none);
      continue;
    }
    EXPECT_EQ(d.kind, r.kind);
    EXPECT_EQ(d.console_by_statement, r.console_by_statement);
    if (r.kind != none) {
      EXPECT_EQ(d.length, r.length);
    }
  }
}

TEST(TypedNames, CutThenTrimmedOfOuterBlanksOnly) {
  struct row {
    std::string typed;
    std::size_t limit;
    std::string expected;
  };
  const std::string x300(300, 'x');
  const row rows[] = {
      {"  data.txt      ", 80, "data.txt"},
      {"my data.txt   ", 80, "my data.txt"},
      {std::string(80, ' '), 80, ""},
      {"abc\0\0 \0"s, 80, "abc"},
      {"a\0b  "s, 80, "a\0b"s},
      // Tabs are no blanks here.
      {" \tabc\t ", 80, "\tabc\t"},
      // The cut comes first: text beyond the limit never takes part.
      {x300, 256, std::string(256, 'x')},
      {std::string(250, ' ') + "abcdefghij", 256, "abcdef"},
      {std::string(256, ' ') + "abc", 256, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.typed);
    fmtio::name_text t = fmtio::trim_file_name(r.typed.data(), r.typed.size(), r.limit);
    EXPECT_EQ(std::string(t.text, t.length), r.expected);
  }
}

std::string current_directory() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) ? buf : "";
}

std::string full_path(const std::string& name) {
  char buf[fmtio::max_name_length + 1];
  std::size_t n = platform::full_path(name.c_str(), buf, sizeof buf);
  if (n >= 1 && n <= fmtio::max_name_length) return std::string(buf, n);
  std::string failed = "<";
  failed += std::to_string(n);
  failed += '>';
  return failed;
}

// Folded by the text alone, except a ".." after a symbolic link, which the
// system resolves from the link's target: that one stays, and so does every
// ".." after it.
TEST(FullPath, FoldedLexicallyExceptAParentStepAfterALink) {
  // A link whose ".." leads elsewhere than the lexical fold does.
  char tmpl[] = "/tmp/relerr-units-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  ASSERT_EQ(mkdir((dir + "/real").c_str(), 0777), 0);
  ASSERT_EQ(mkdir((dir + "/real/sub").c_str(), 0777), 0);
  ASSERT_EQ(symlink((dir + "/real/sub").c_str(), (dir + "/link").c_str()), 0);

  const std::string cwd = current_directory();
  struct row {
    std::string name;
    std::string expected;
  };
  const row rows[] = {
      {"/a/./b", "/a/b"},
      {"/a/../b", "/b"},
      {"/a//b///c", "/a/b/c"},
      {"/a/b/..", "/a"},
      {"/a/.", "/a"},
      {"/a/", "/a/"},
      {"//", "/"},
      {"/..", "/"},
      {"/a/b/../../..", "/"},
      {"/no/such/dir/../file", "/no/such/file"},
      {dir + "/link/../x", dir + "/link/../x"},
      {dir + "/link/./..//x/", dir + "/link/../x/"},
      {dir + "/link/../../x", dir + "/link/../../x"},
      {dir + "/link/..", dir + "/link/.."},
      {dir + "/real/sub/../x", dir + "/real/x"},
      {dir + "/link/missing/../x", dir + "/link/x"},
      {"x/../y", cwd + "/y"},
      {"data.txt", cwd + "/data.txt"},
      {".", cwd},
      // No name at all is a failure; a path too long for the room reports
      // the room it needs, NUL included.
      {"", "<0>"},
      {std::string(1, '/').append(256, 'p'), "<258>"},
      {std::string(1, '/').append(255, 'p'), std::string(1, '/').append(255, 'p')},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(full_path(r.name), r.expected);
  }
  unlink((dir + "/link").c_str());
  rmdir((dir + "/real/sub").c_str());
  rmdir((dir + "/real").c_str());
  rmdir(dir.c_str());
}

TEST(UnitTable, InvalidAndBusyUnitsAreRefused) {
  fmtio::connection* c = nullptr;
  EXPECT_EQ(fmtio::acquire_unit(-6, fmtio::statement_kind::read, &c), runtime::msg::invalid_unit);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(fmtio::acquire_unit(INT_MIN, fmtio::statement_kind::read, &c), runtime::msg::invalid_unit);

  ASSERT_EQ(fmtio::acquire_unit(-5, fmtio::statement_kind::read, &c), runtime::message_id::none);
  fmtio::release_unit(c);

  ASSERT_EQ(fmtio::acquire_unit(40, fmtio::statement_kind::write, &c), runtime::message_id::none);
  fmtio::connection* again = nullptr;
  EXPECT_EQ(fmtio::acquire_unit(40, fmtio::statement_kind::write, &again), runtime::msg::recursive_io);
  EXPECT_EQ(again, c);
  fmtio::release_unit(c);
  EXPECT_EQ(fmtio::acquire_unit(40, fmtio::statement_kind::write, &again), runtime::message_id::none);
  fmtio::release_unit(again);
}

// Once another thread has begun to end the run (it closed the gate and
// closes the units), the main thread cannot claim a unit, whose record may
// be freed under it: the child is ended by the ending thread with 0 unless
// the claim got through. A unit the main thread holds meanwhile is left
// alone by the close, so its statement's release touches a record that
// still exists (the sanitizer builds would report a freed one) and ends the
// statement; after it the ending thread still ends the run.
TEST(UnitTable, NoUnitIsClaimedOnceTheUnitsAreBeingClosedAndAHeldOneIsLeftAlone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (bool release : {false, true}) {
    SCOPED_TRACE(release ? "release" : "claim");
    EXPECT_EXIT(
        {
          ::alarm(10);
          fmtio::connection* held = nullptr;
          if (fmtio::acquire_unit(7, fmtio::statement_kind::read, &held) != runtime::message_id::none) std::_Exit(3);
          std::thread([] {
            runtime::io_gate_close();
            fmtio::close_all_units();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            std::_Exit(0);
          }).detach();
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          if (release) {
            fmtio::release_unit(held);
            std::this_thread::sleep_for(std::chrono::seconds(5));
            std::_Exit(2);
          }
          fmtio::connection* c = nullptr;
          fmtio::acquire_unit(8, fmtio::statement_kind::read, &c);
          std::_Exit(1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// OPEN on the names that stand for the console, a standard stream or (on
// Windows) the null device: the name stored, the handle taken and the flags set.
TEST(OpenDevices, NamesConnectAsTheDeviceTableSays) {
  struct row {
    std::string typed;
    fmtio::open_status status;
    std::string stored;
    fmtio::device device_kind;
    bool console_by_statement;
    platform::handle handle;  // invalid_handle: a handle of its own
  };
  const platform::handle out = platform::standard_handle(platform::std_stream::output);
  const platform::handle in = platform::standard_handle(platform::std_stream::input);
  const platform::handle err = platform::standard_handle(platform::std_stream::error);
  constexpr auto old = fmtio::open_status::old;
  constexpr auto unknown = fmtio::open_status::unknown;
  constexpr auto standard_output = fmtio::device::standard_output;
  const row rows[] = {
      {"  con.dat  ", old, "con", standard_output, true, out},
      {"user", unknown, "CON", standard_output, true, out},
      {"CONIN$", old, "CONIN$", fmtio::device::standard_input, false, in},
      {"Conout$", unknown, "Conout$", standard_output, false, out},
      {"ERR.", unknown, "ERR", fmtio::device::standard_error, false, err},
      {"nul.txt", old, "nul", fmtio::device::null_device, false, platform::invalid_handle},
  };
  std::int32_t unit = 60;
  for (const row& r : rows) {
    SCOPED_TRACE(r.typed);
    // Where the system has no null device, nul.txt is a file like any other.
    if (r.device_kind == fmtio::device::null_device && !platform::has_named_devices()) continue;
    std::string name = r.typed + std::string(80 - r.typed.size(), ' ');
    ASSERT_EQ(fmtio::open_unit(unit, name, r.status), runtime::no_error);
    fmtio::connection* c = nullptr;
    ASSERT_EQ(fmtio::acquire_unit(unit, fmtio::statement_kind::open, &c), runtime::message_id::none);
    EXPECT_TRUE(c->connected);
    EXPECT_EQ(std::string(c->name, c->name_length), r.stored);
    EXPECT_EQ(c->device_kind, r.device_kind);
    EXPECT_EQ(c->console_by_statement, r.console_by_statement);
    if (r.handle != platform::invalid_handle) {
      EXPECT_EQ(c->handle, r.handle);
    } else {
      EXPECT_FALSE(platform::is_standard_handle(c->handle));
      EXPECT_FALSE(c->disk_file);
      EXPECT_FALSE(c->truncate_pending);
    }
    fmtio::release_unit(c);
    ++unit;
  }
}

// Two units on one file conflict exactly where the share mode "others may
// read" makes them: unless both only read. The file's write permission is
// taken away before the first OPEN, before the second, or not at all; a
// refused OPEN ends the run with its error number. The file is made in the
// run that ends (a death test's child runs the test's statements before it
// again) and removed after it.
TEST(OpenSharing, TwoUnitsOnOneFileConflictUnlessBothOnlyRead) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string file = "units-test-shared.dat";
  struct row {
    bool first_reads, second_reads;
    int status;  // 0: both connected
  };
  const row rows[] = {{false, false, 30}, {false, true, 30}, {true, false, 30}, {true, true, 0}};
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.first_reads << r.second_reads);
    EXPECT_EXIT(
        {
          std::fclose(std::fopen(file.c_str(), "w"));
          const std::string name = file + std::string(80 - file.size(), ' ');
          chmod(file.c_str(), r.first_reads ? 0444 : 0644);
          if (fmtio::open_unit(90, name, fmtio::open_status::old) != runtime::no_error) std::_Exit(1);
          chmod(file.c_str(), r.second_reads ? 0444 : 0644);
          if (fmtio::open_unit(91, name, fmtio::open_status::unknown) != runtime::no_error) std::_Exit(2);
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(r.status), "");
    std::remove(file.c_str());
  }
}

}  // namespace
