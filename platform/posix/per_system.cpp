// The per-system services of the POSIX backend (see per_system.h): one
// branch for Linux with glibc, one for macOS, one for any other POSIX
// system. The portable branch asks only for what POSIX and the BSD flock
// give; the build that forces it on Linux compiles this file without the
// GNU extensions, so the compiler refuses any that slips in.
#include "platform/posix/per_system.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>


#if defined(__APPLE__)
#define RELERR_SYSTEM_MACOS 1
#elif defined(__linux__) && defined(__GLIBC__) && !defined(RELERR_POSIX_PORTABLE)
#define RELERR_SYSTEM_LINUX 1
#else
#define RELERR_SYSTEM_PORTABLE 1
#endif

#if defined(RELERR_SYSTEM_LINUX)
#include <climits>
#include <sys/resource.h>

// Where the C library's start-up found the initial thread's stack.
extern "C" void* __libc_stack_end;
#elif defined(RELERR_SYSTEM_MACOS)
#include <mach-o/dyld.h>
#include <pthread.h>
#include <sys/sysctl.h>
#include <sys/types.h>
#endif

namespace platform::posix_detail {

namespace {

#if defined(RELERR_SYSTEM_LINUX)
// The share mode is an open-file-description lock on one byte far beyond
// any real data; other programs that do not lock are not affected.
constexpr off_t share_lock_offset = static_cast<off_t>(LLONG_MAX - 1);
#endif

}  // namespace

bool take_share_lock(int fd, bool writing) {
#if defined(RELERR_SYSTEM_LINUX)
  struct flock lk {};
  lk.l_type = writing ? F_WRLCK : F_RDLCK;
  lk.l_whence = SEEK_SET;
  lk.l_start = share_lock_offset;
  lk.l_len = 1;
  if (fcntl(fd, F_OFD_SETLK, &lk) == 0) return true;
  return errno != EAGAIN && errno != EACCES;
#else
  // flock locks the whole file, and they too belong to the open file
  // description. Other programs that take flock locks on the file meet it.
  int r;
  do r = flock(fd, (writing ? LOCK_EX : LOCK_SH) | LOCK_NB);
  while (r != 0 && errno == EINTR);
  return r == 0 || errno != EWOULDBLOCK;
#endif
}

const char* errno_text(int code, char* buf, std::size_t size) {
#if defined(RELERR_SYSTEM_LINUX)
  // The GNU strerror_r returns its text, which may not be in buf.
  const char* text = strerror_r(code, buf, size);
#else
  // The XSI strerror_r fills buf and says whether the code is known.
  const char* text = strerror_r(code, buf, size) == 0 ? buf : nullptr;
#endif
  if (!text || std::strncmp(text, "Unknown error", 13) == 0) return nullptr;
  return text;
}

#if defined(RELERR_SYSTEM_LINUX)
namespace {

// The address ranges at the starts of the lines of /proc/self/maps, read
// as they come, a line split between two reads included.
struct maps_lines {
  int part = 0;  // 0: the range's start, 1: its end, 2: the rest of the line
  std::uintptr_t from = 0;
  std::uintptr_t to = 0;

  static int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  }
  // Calls range(from, to) for every line whose range was read whole; stops
  // and returns true when range does.
  template <typename Range>
  bool scan(const char* p, const char* end, Range range) {
    while (p < end) {
      if (part == 2) {
        const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        if (!lf) return false;
        p = static_cast<const char*>(lf) + 1;
        *this = maps_lines{};
        continue;
      }
      const char c = *p++;
      const int v = hex_value(c);
      if (v >= 0) {
        (part == 0 ? from : to) = (part == 0 ? from : to) * 16 + static_cast<std::uintptr_t>(v);
        continue;
      }
      if (part == 0 && c == '-') {
        part = 1;
        continue;
      }
      const bool whole = part == 1;
      const std::uintptr_t start = from, stop = to;
      part = 2;
      if (c == '\n') *this = maps_lines{};
      if (whole && range(start, stop)) return true;
    }
    return false;
  }
};

}  // namespace
#endif

std::uintptr_t main_thread_stack_low() {
#if defined(RELERR_SYSTEM_LINUX)
  // What the C library's pthread_getattr_np reports for the initial thread,
  // worked out as it does but without its stdio, scanf and locks, which a
  // signal handler cannot use: the stack ends with the page that holds the
  // C library's stack end; it reaches down by the stack limit less what its
  // mapping holds above that page, in whole pages, and no further than the
  // end of the mapping below it. getrlimit is a bare system call here, and
  // the page size one that the loader saved.
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0) return 0;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto stack_end_at = reinterpret_cast<std::uintptr_t>(__libc_stack_end);
  const std::uintptr_t top = (stack_end_at & -page) + page;
  const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::uintptr_t low_end = 0;
  std::uintptr_t last_to = 0;
  maps_lines lines;
  auto range = [&](std::uintptr_t from, std::uintptr_t to) {
    if (from <= stack_end_at && stack_end_at < to) {
      std::uintptr_t size = (static_cast<std::uintptr_t>(limit.rlim_cur) - (to - top)) & -page;
      if (size > top - last_to) size = top - last_to;
      low_end = top - size;
      return true;
    }
    last_to = to;
    return false;
  };
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || lines.scan(chunk, chunk + got, range)) break;
  }
  ::close(fd);
  return low_end;
#elif defined(RELERR_SYSTEM_MACOS)
  // The system gives the top of the stack, which grows down from there.
  const auto top = reinterpret_cast<std::uintptr_t>(pthread_get_stackaddr_np(pthread_self()));
  const std::size_t size = pthread_get_stacksize_np(pthread_self());
  return top > size ? top - size : 0;
#else
  return 0;
#endif
}

void find_executable_path(char* buf, std::size_t size) {
  if (size == 0) return;
  buf[0] = '\0';
#if defined(RELERR_SYSTEM_LINUX)
  ssize_t n = ::readlink("/proc/self/exe", buf, size - 1);
  if (n > 0) {
    // Asked late in the run, the file may have been replaced meanwhile (an
    // upgrade); the system then marks the path, and the mark is no part of
    // the name the program was started from.
    constexpr char replaced[] = " (deleted)";
    constexpr ssize_t mark = sizeof replaced - 1;
    if (n > mark && std::memcmp(buf + n - mark, replaced, mark) == 0) n -= mark;
    buf[n] = '\0';
    return;
  }
  // Without /proc: the name the program was started with.
  std::strncpy(buf, program_invocation_name, size - 1);
  buf[size - 1] = '\0';
#elif defined(RELERR_SYSTEM_MACOS)
  std::uint32_t room = static_cast<std::uint32_t>(size);
  if (_NSGetExecutablePath(buf, &room) != 0) buf[0] = '\0';
#endif
}

bool executable_path_is_told() {
#if defined(RELERR_SYSTEM_PORTABLE)
  return false;
#else
  return true;
#endif
}

bool tracer_attached() {
#if defined(RELERR_SYSTEM_LINUX)
  int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[4096];
  ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return false;
  buf[n] = '\0';
  const char* p = std::strstr(buf, "TracerPid:");
  return p != nullptr && std::strtol(p + 10, nullptr, 10) != 0;
#elif defined(RELERR_SYSTEM_MACOS)
  int query[4] = {CTL_KERN, KERN_PROC, KERN_PROC_PID, static_cast<int>(getpid())};
  struct kinfo_proc info {};
  std::size_t len = sizeof info;
  if (sysctl(query, 4, &info, &len, nullptr, 0) != 0) return false;
  return (info.kp_proc.p_flag & P_TRACED) != 0;
#else
  // No portable way to ask: a break without a debugger would end the run.
  return false;
#endif
}

}  // namespace platform::posix_detail
