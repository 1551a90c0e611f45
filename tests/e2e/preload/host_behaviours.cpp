// The library that the end-to-end tests preload into the program under test
// to give it, from inside the process, the behaviour of a host or of a bad
// moment that the test machine does not have. The words in
// RELERR_TEST_PRELOAD (separated by commas) choose it; without the variable
// every call is the system's own.
//   nolock           record locks fail with ENOLCK, as on a file system
//                    without them
//   read_eintr       every read is first interrupted by a signal (EINTR)
//                    before it moves a byte; the next try goes through
//   close_eintr      every close releases the descriptor and then reports
//                    EINTR, as Linux does when a signal interrupts it
//   close_eio        every close of a file releases the descriptor and then
//                    reports EIO, as a network file system does when it
//                    could not write back what the file held
//   ftruncate_eio    every ftruncate fails with EIO and changes nothing
//   interrupt_before_read  the first read of standard input sends control-C
//                    (SIGINT) to the process just before it is made: the
//                    signal comes after the program's last look for an event
//                    and before the read begins to wait
// and, in a build without a sanitizer on a glibc system (a sanitizer's
// run-time must come first and owns the allocator):
//   flush_to_zero    the processor flushes subnormals to zero (DAZ and FTZ
//                    set) before the program starts
//   fault_at_size=n  an allocation of n bytes faults while the allocator's
//                    lock is held (every allocation takes that lock, as the
//                    C library's does)
//   break_in_stop    the first close of a file (the closing of the units at
//                    the end of the run) sends control-BREAK to the program
//                    and gives its event thread time to begin; that
//                    thread's writes to the error stream then take long, so
//                    that the run's own ending goes first
// Plain code: preloaded ahead of a sanitizer run-time, it must not need one.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>

#if defined(RELERR_PRELOAD_IN_PROCESS) && (defined(__x86_64__) || defined(__SSE2__))
#include <xmmintrin.h>
#endif

namespace {

// The word's place in the list, or nullptr when the list does not hold it
// (a word ends at a comma, at the end, or at the '=' of its value).
const char* find_word(const char* word) {
  const char* list = std::getenv("RELERR_TEST_PRELOAD");
  if (!list) return nullptr;
  const std::size_t n = std::strlen(word);
  for (const char* p = list; (p = std::strstr(p, word)) != nullptr; p += n) {
    const bool starts = p == list || p[-1] == ',';
    const bool ends = p[n] == '\0' || p[n] == ',' || p[n] == '=';
    if (starts && ends) return p;
  }
  return nullptr;
}

bool fault_on(const char* word) { return find_word(word) != nullptr; }

template <typename F>
F next_symbol(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool is_lock_command(int cmd) {
  return cmd == F_SETLK || cmd == F_SETLKW
#ifdef F_OFD_SETLK
         || cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW
#endif
      ;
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

// ------------------------------------------------------------ in process
#ifdef RELERR_PRELOAD_IN_PROCESS
pthread_mutex_t allocator_lock = PTHREAD_MUTEX_INITIALIZER;
std::size_t fault_size = 0;
bool break_in_stop = false;
std::atomic<bool> break_sent{false};
int* volatile nowhere = nullptr;

__attribute__((constructor)) void take_the_settings() {
  if (const char* w = find_word("fault_at_size"); w && w[std::strlen("fault_at_size")] == '=')
    fault_size = std::strtoul(w + std::strlen("fault_at_size") + 1, nullptr, 10);
  break_in_stop = fault_on("break_in_stop");
#if defined(__x86_64__) || defined(__SSE2__)
  if (fault_on("flush_to_zero")) _mm_setcsr(_mm_getcsr() | 0x8040u);
#endif
}

void sleep_ms(long ms) {
  timespec t{0, ms * 1000 * 1000};
  nanosleep(&t, nullptr);
}

struct held {
  explicit held(std::size_t n) {
    pthread_mutex_lock(&allocator_lock);
    if (fault_size != 0 && n == fault_size) *nowhere = 1;
  }
  ~held() { pthread_mutex_unlock(&allocator_lock); }
};
#endif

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
  static std::atomic<bool> interrupt_sent{false};
  if (fd == 0 && fault_on("interrupt_before_read") && !interrupt_sent.exchange(true)) kill(getpid(), SIGINT);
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
#ifdef RELERR_PRELOAD_IN_PROCESS
  if (break_in_stop && fd > 2 && !break_sent.exchange(true)) {
    kill(getpid(), SIGQUIT);
    sleep_ms(100);
  }
#endif
  const int r = real(fd);
  if (r == 0 && fault_on("close_eintr")) {
    errno = EINTR;
    return -1;
  }
  if (r == 0 && fd > 2 && fault_on("close_eio")) {
    errno = EIO;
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

#ifdef RELERR_PRELOAD_IN_PROCESS
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t n) {
  held h(n);
  return __libc_malloc(n);
}

void* calloc(std::size_t count, std::size_t n) {
  held h(count * n);
  return __libc_calloc(count, n);
}

void* realloc(void* p, std::size_t n) {
  held h(n);
  return __libc_realloc(p, n);
}

void free(void* p) {
  held h(0);
  __libc_free(p);
}

ssize_t write(int fd, const void* data, std::size_t n) {
  static auto real_write = next_symbol<ssize_t (*)(int, const void*, std::size_t)>("write");
  const ssize_t r = real_write(fd, data, n);
  if (fd == 2 && break_sent.load()) sleep_ms(300);
  return r;
}
#endif

}  // extern "C"
