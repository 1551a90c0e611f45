// Writing a whole buffer: the system may take less than it is given (a pipe,
// a terminal, an interrupted write), so the rest is offered again until all
// of it is written. Built on the backend's single write alone, so that both
// backends and every caller share the one loop.
#include "platform/platform.h"

namespace platform {

bool write_all(handle h, const void* buf, std::size_t n) {
  const char* at = static_cast<const char*>(buf);
  while (n > 0) {
    std::size_t written = 0;
    // A write that takes nothing and reports no failure would never end.
    if (!write(h, at, n, &written) || written == 0) return false;
    at += written;
    n -= written;
  }
  return true;
}

}  // namespace platform
