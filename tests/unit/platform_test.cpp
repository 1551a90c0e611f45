// The platform layer's services where the run-time relies on their exact
// form: the system texts, each of which ends in CR LF whether the layer
// emulates it or takes it from the C library, so that every system-text
// line reaches the error stream ending alike.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace {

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

}  // namespace
