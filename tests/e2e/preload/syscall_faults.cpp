// A library that the end-to-end tests preload into the program under test
// to give it the system behaviour of places the test machine is not: the
// words in RELERR_SYSCALL_FAULTS (separated by commas) choose it.
//   nolock          record locks fail with ENOLCK, as on a file system
//                   without them
//   read_eintr      every read is first interrupted by a signal (EINTR)
//                   before it moves a byte; the next try goes through
//   close_eintr     every close releases the descriptor and then reports
//                   EINTR, as Linux does when a signal interrupts it
//   ftruncate_eio   every ftruncate fails with EIO and changes nothing
// Without the variable every call is the system's own.
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

bool fault_on(const char* word) {
  const char* list = std::getenv("RELERR_SYSCALL_FAULTS");
  if (!list) return false;
  const std::size_t n = std::strlen(word);
  for (const char* p = list; (p = std::strstr(p, word)) != nullptr; p += n) {
    const bool starts = p == list || p[-1] == ',';
    const bool ends = p[n] == '\0' || p[n] == ',';
    if (starts && ends) return true;
  }
  return false;
}

template <typename F>
F next_symbol(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool is_lock_command(int cmd) {
  return cmd == F_SETLK || cmd == F_SETLKW || cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW;
}

using fcntl_fn = int (*)(int, int, ...);

// fcntl passes one word-sized argument for every command this program uses.
int forward_fcntl(const char* name, int fd, int cmd, void* arg) {
  if (is_lock_command(cmd) && fault_on("nolock")) {
    errno = ENOLCK;
    return -1;
  }
  static fcntl_fn real = next_symbol<fcntl_fn>(name);
  return real(fd, cmd, arg);
}

}  // namespace

extern "C" {

int fcntl(int fd, int cmd, ...) {
  va_list ap;
  va_start(ap, cmd);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  return forward_fcntl("fcntl", fd, cmd, arg);
}

int fcntl64(int fd, int cmd, ...) {
  va_list ap;
  va_start(ap, cmd);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  return forward_fcntl("fcntl64", fd, cmd, arg);
}

ssize_t read(int fd, void* buf, size_t n) {
  static auto real = next_symbol<ssize_t (*)(int, void*, size_t)>("read");
  static thread_local bool interrupted = false;
  if (!interrupted && fault_on("read_eintr")) {
    interrupted = true;
    errno = EINTR;
    return -1;
  }
  interrupted = false;
  return real(fd, buf, n);
}

int close(int fd) {
  static auto real = next_symbol<int (*)(int)>("close");
  const int r = real(fd);
  if (r == 0 && fault_on("close_eintr")) {
    errno = EINTR;
    return -1;
  }
  return r;
}

int ftruncate(int fd, off_t length) {
  static auto real = next_symbol<int (*)(int, off_t)>("ftruncate");
  if (fault_on("ftruncate_eio")) {
    errno = EIO;
    return -1;
  }
  return real(fd, length);
}

}  // extern "C"
