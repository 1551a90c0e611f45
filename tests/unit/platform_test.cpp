// The platform layer's services where the run-time relies on their exact
// form: the classes of the system codes that the run-time tells apart (the
// open's error numbers, the end of a read, an interrupted read); the system
// texts, each of which ends in CR LF whether the layer emulates it or takes
// it from the C library, so that every system-text line reaches the error
// stream ending alike; what a handle is and where its writes go, where
// "cannot tell" is an answer of its own; where the end of a file is set; and the floating-point environment
// that start-up sets whatever it found.
#include <gtest/gtest.h>

#include <cerrno>
#include <cfenv>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "platform/platform.h"

namespace {

// The code that an open of a name with a NUL inside is refused with.
platform::sys_error invalid_name_error() {
  const char name[] = "a\0b";
  platform::handle h = platform::invalid_handle;
  platform::opened_file reached{};
  return platform::open_file(name, sizeof name - 1, platform::access::read,
                             platform::creation::must_exist, false, &h, &reached);
}

TEST(ErrorClasses, CodesTheRunTimeTellsApart) {
  using platform::error_class;
  struct row {
    const char* what;
    platform::sys_error code;
    error_class cls;
  };
  auto sys = [](int e) { return static_cast<platform::sys_error>(e); };
  const row rows[] = {
      {"no error", 0, error_class::none},
      {"ENOENT", sys(ENOENT), error_class::file_not_found},
      {"ENOTDIR", sys(ENOTDIR), error_class::path_not_found},
      {"EMFILE", sys(EMFILE), error_class::too_many_open_files},
      {"ENFILE", sys(ENFILE), error_class::too_many_open_files},
      // Refusals that the read-only fallback answers; a directory is one.
      {"EACCES", sys(EACCES), error_class::access_denied},
      {"EPERM", sys(EPERM), error_class::access_denied},
      {"EISDIR", sys(EISDIR), error_class::access_denied},
      {"EROFS", sys(EROFS), error_class::write_protected},
      {"ENXIO", sys(ENXIO), error_class::no_such_device},
      {"ENODEV", sys(ENODEV), error_class::no_such_device},
      {"EEXIST", sys(EEXIST), error_class::file_exists},
      {"ENAMETOOLONG", sys(ENAMETOOLONG), error_class::name_too_long},
      {"a NUL inside the name", invalid_name_error(), error_class::invalid_name},
      // The end of a read on standard input, and a read to try again.
      {"EPIPE", sys(EPIPE), error_class::broken_pipe},
      {"EINTR", sys(EINTR), error_class::interrupted},
      // Open failures whose system text is shown: no class of their own.
      {"a sharing violation", platform::sharing_violation_error(), error_class::other},
      {"ENOSPC", sys(ENOSPC), error_class::other},
      {"EIO", sys(EIO), error_class::other},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(platform::classify(r.code), r.cls);
  }
}

TEST(SystemText, EveryTextEndsInOneCarriageReturnAndLineFeed) {
  struct row {
    platform::sys_error code;
    const char* starts;
  };
  const row rows[] = {
      {static_cast<platform::sys_error>(ENOSPC), "No space left on device"},
      {static_cast<platform::sys_error>(EPIPE), "Broken pipe"},
      {static_cast<platform::sys_error>(ESPIPE), "Illegal seek"},
      {platform::sharing_violation_error(), "The process cannot access the file"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.starts);
    char buf[512];
    ASSERT_TRUE(platform::system_message(r.code, buf, sizeof buf));
    const std::string text = buf;
    EXPECT_EQ(text.rfind(r.starts, 0), 0u) << text;
    ASSERT_GE(text.size(), 3u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_NE(text[text.size() - 3], '\r');
    EXPECT_EQ(text.find('\n'), text.size() - 1);
  }
}

TEST(Handles, KindAndWriteModeOrCannotTell) {
  char tmpl[] = "/tmp/relerr-handles-XXXXXX";
  const int file = mkstemp(tmpl);
  ASSERT_GE(file, 0);
  const int appending = open(tmpl, O_WRONLY | O_APPEND);
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  const int null_device = open("/dev/null", O_WRONLY);
  const int closed = dup(file);
  close(closed);
  struct row {
    const char* what;
    int fd;
    platform::file_kind kind;
    platform::write_mode mode;
  };
  using platform::file_kind;
  using platform::write_mode;
  const row rows[] = {
      {"a file", file, file_kind::disk, write_mode::at_position},
      {"a file opened for appending", appending, file_kind::disk, write_mode::at_end},
      {"a pipe", p[1], file_kind::pipe, write_mode::at_position},
      {"the null device", null_device, file_kind::character, write_mode::at_position},
      {"a closed descriptor", closed, file_kind::unknown, write_mode::unknown},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(platform::file_type(r.fd), r.kind);
    EXPECT_EQ(platform::write_mode_of(r.fd), r.mode);
  }
  for (int fd : {file, appending, p[0], p[1], null_device}) close(fd);
  unlink(tmpl);
}

// The end of a file set where its next record goes: a file with bytes past
// the position is cut there, one that ends there (or holds nothing) is left
// as it is, and a pipe, which has no position, cannot be ended.
TEST(Handles, EndOfFileAtThePosition) {
  struct row {
    const char* content;
    off_t position;
    off_t size_after;
  };
  const row rows[] = {
      {"", 0, 0}, {"abcdef", 6, 6}, {"abcdef", 2, 2}, {"abcdef", 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.content) + " at " + std::to_string(r.position));
    char tmpl[] = "/tmp/relerr-end-XXXXXX";
    const int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    const std::size_t n = std::strlen(r.content);
    ASSERT_EQ(write(fd, r.content, n), static_cast<ssize_t>(n));
    ASSERT_EQ(lseek(fd, r.position, SEEK_SET), r.position);
    EXPECT_TRUE(platform::set_end_of_file(fd));
    EXPECT_EQ(lseek(fd, 0, SEEK_END), r.size_after);
    close(fd);
    unlink(tmpl);
  }
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  EXPECT_FALSE(platform::set_end_of_file(p[1]));
  for (int fd : p) close(fd);
}

// Round toward zero, every exception unmasked, flags raised: start-up puts
// back round to nearest with every exception masked and no flag.
TEST(FloatingPoint, StartUpSetsTheDefaultEnvironmentWhateverItFinds) {
  std::fenv_t saved;
  ASSERT_EQ(std::fegetenv(&saved), 0);
  std::fesetround(FE_TOWARDZERO);
  std::feraiseexcept(FE_INEXACT | FE_OVERFLOW);
#if defined(__x86_64__)
  const unsigned short x87_unmasked_toward_zero = 0x0C40;
  __asm__ volatile("fldcw %0" : : "m"(x87_unmasked_toward_zero));
#endif
  platform::setup_floating_point();
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
#if defined(__x86_64__)
  unsigned short x87_control = 0;
  __asm__ volatile("fnstcw %0" : "=m"(x87_control));
  EXPECT_EQ(x87_control, 0x037F);
#endif
#if defined(__GLIBC__)
  EXPECT_EQ(fegetexcept(), 0);
#endif
  std::fesetenv(&saved);
}

}  // namespace
