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
#include <string_view>
#include <strings.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/device_names.h"

#if defined(__APPLE__)
#define RELERR_SYSTEM_MACOS 1
#elif defined(__linux__) && defined(__GLIBC__) && !defined(RELERR_POSIX_PORTABLE)
#define RELERR_SYSTEM_LINUX 1
#else
#define RELERR_SYSTEM_PORTABLE 1
#endif

#if defined(RELERR_SYSTEM_LINUX)
#include <climits>
#include <pthread.h>
#elif defined(RELERR_SYSTEM_MACOS)
#include <mach-o/dyld.h>
#include <pthread.h>
#include <sys/sysctl.h>
#include <sys/types.h>
#endif

namespace platform::posix_detail {

namespace {

namespace dn = platform::device_name;

// The device names' files here; a name's literal ends in a NUL.
struct device_path {
  std::string_view name;
  const char* path;  // null: this system has no such device
};

#if defined(RELERR_SYSTEM_LINUX)
// The share mode is an open-file-description lock on one byte far beyond
// any real data; other programs that do not lock are not affected.
constexpr off_t share_lock_offset = static_cast<off_t>(LLONG_MAX - 1);

constexpr device_path device_paths[] = {
    {dn::null_device, "/dev/null"}, {dn::console_input, "/dev/tty"},
    {dn::console_output, "/dev/tty"}, {dn::console, "/dev/tty"},
    {dn::printer, "/dev/lp0"},        {dn::lpt1, "/dev/lp0"},
    {dn::lpt2, "/dev/lp1"},           {dn::lpt3, "/dev/lp2"},
    {dn::lpt4, "/dev/lp3"},           {dn::com1, "/dev/ttyS0"},
    {dn::com2, "/dev/ttyS1"},         {dn::com3, "/dev/ttyS2"},
    {dn::com4, "/dev/ttyS3"},
};
#else
// Elsewhere printers and serial lines have no names that hold from one
// machine to the next (macOS names a serial line /dev/cu.<driver name>), so
// those device names find no device, as an absent device file on Linux.
constexpr device_path device_paths[] = {
    {dn::null_device, "/dev/null"}, {dn::console_input, "/dev/tty"},
    {dn::console_output, "/dev/tty"}, {dn::console, "/dev/tty"},
    {dn::printer, nullptr},           {dn::lpt1, nullptr},
    {dn::lpt2, nullptr},              {dn::lpt3, nullptr},
    {dn::lpt4, nullptr},              {dn::com1, nullptr},
    {dn::com2, nullptr},              {dn::com3, nullptr},
    {dn::com4, nullptr},
};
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

std::uintptr_t main_thread_stack_low() {
#if defined(RELERR_SYSTEM_LINUX)
  std::uintptr_t low_end = 0;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* low = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attr, &low, &size) == 0) low_end = reinterpret_cast<std::uintptr_t>(low);
    pthread_attr_destroy(&attr);
  }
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

const char* device_file(const char* name, bool* absent) {
  *absent = false;
  for (const auto& d : device_paths) {
    if (strcasecmp(d.name.data(), name) == 0) {
      *absent = d.path == nullptr;
      return d.path;
    }
  }
  return nullptr;
}

}  // namespace platform::posix_detail
