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
//   fstat_eio        every fstat of a descriptor above the standard ones
//                    fails with EIO, as on a file system whose attributes
//                    cannot be read; fstat_eio=n: of descriptor n only
//   append_between   another program appends a line to the file of
//                    standard output after each write to it, when
//                    standard output is opened for appending (>>)
//   interrupt_before_read  the first read of standard input sends control-C
//                    (SIGINT) to the process just before it is made: the
//                    signal comes after the program's last look for an event
//                    and before the read begins to wait
//   event_in_write=n/s  the n-th write to a file above the standard ones
//                    (the program's output file) sends signal s to the
//                    process and is interrupted by it (EINTR) before it
//                    moves a byte; the next try goes through
// and, in a build without a sanitizer on a glibc system (a sanitizer's
// run-time must come first and owns the allocator):
//   flush_to_zero    the processor flushes subnormals to zero (DAZ and FTZ
//                    set) before the program starts
//   stack_overflow   the first write overflows the main thread's stack: by
//                    a runaway recursion (=deep), or (=far) by a store
//                    just below the stack's limit, far below the stack
//                    pointer
//   fault_at_size=n  an allocation of n bytes faults while the allocator's
//                    lock is held (every allocation takes that lock, as the
//                    C library's does)
//   break_in_stop    the first close of a file after the first record was
//                    written to the output file (the closing of the units
//                    at the end of the run) sends control-BREAK to the program
//                    and gives its event thread time to begin; that
//                    thread's writes to the error stream then take long, so
//                    that the run's own ending goes first
// Plain code: preloaded ahead of a sanitizer run-time, it must not need one.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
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

// Whether the word, given with "=n" or without a value, picks descriptor fd;
// without a value it picks every descriptor above the standard ones.
bool picks_descriptor(const char* word, int fd) {
  const char* w = find_word(word);
  if (!w) return false;
  const char* value = w + std::strlen(word);
  if (*value != '=') return fd > 2;
  return std::strtol(value + 1, nullptr, 10) == fd;
}

// Whether fstat_eio makes this fstat of fd fail; errno is then EIO.
bool fstat_fails(int fd) {
  if (!picks_descriptor("fstat_eio", fd)) return false;
  errno = EIO;
  return true;
}

// The line that the other program of append_between appends.
constexpr char another_programs_line[] = "a line of another program\n";

using write_fn = ssize_t (*)(int, const void*, std::size_t);

// Appends that line to the file of standard output through a descriptor
// of its own, as another process appending to the same log does.
void append_as_another_program(write_fn real_write) {
  static auto real_fcntl = next_symbol<int (*)(int, int, ...)>("fcntl");
  const int flags = real_fcntl(1, F_GETFL);
  if (flags == -1 || (flags & O_APPEND) == 0) return;
  const int fd = open("/proc/self/fd/1", O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return;
  if (real_write(fd, another_programs_line, sizeof another_programs_line - 1) < 0) {
    // Nothing appended: the test sees the line missing.
  }
  static auto real_close = next_symbol<int (*)(int)>("close");
  real_close(fd);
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
std::atomic<bool> output_written{false};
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

// Where the C library's start-up found the initial thread's stack.
extern "C" void* __libc_stack_end;

// Each call takes a page of the stack and uses it, so that neither the
// compiler nor the stack's growth can skip a frame.
int recurse(int depth) {
  volatile char page[4096];
  page[0] = static_cast<char>(depth);
  if (depth == INT32_MAX) return page[0];
  return recurse(depth + 1) + page[0];
}

void overflow_stack(const char* how) {
  if (std::strncmp(how, "deep", 4) == 0) {
    recurse(0);
    return;
  }
  // The stack may grow down from the top of its first page by the limit;
  // one page below that is beyond the limit.
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t top = (reinterpret_cast<std::uintptr_t>(__libc_stack_end) & -page) + page;
  *reinterpret_cast<volatile char*>(top - limit.rlim_cur - page) = 1;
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
  if (break_in_stop && fd > 2 && output_written.load() && !break_sent.exchange(true)) {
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

int fstat(int fd, struct stat* st) {
  static auto real = next_symbol<int (*)(int, struct stat*)>("fstat");
  return fstat_fails(fd) ? -1 : real(fd, st);
}

#if defined(__GLIBC__)
int fstat64(int fd, struct stat64* st) {
  static auto real = next_symbol<int (*)(int, struct stat64*)>("fstat64");
  return fstat_fails(fd) ? -1 : real(fd, st);
}
#endif

// Whether this write is the one that event_in_write interrupts; it sends
// the signal first.
bool write_interrupted_by_event(int fd) {
  static const char* w = find_word("event_in_write");
  if (w == nullptr || fd <= 2 || w[std::strlen("event_in_write")] != '=') return false;
  static std::atomic<long> writes{0};
  char* rest = nullptr;
  const long n = std::strtol(w + std::strlen("event_in_write") + 1, &rest, 10);
  if (writes.fetch_add(1) + 1 != n || *rest != '/') return false;
  kill(getpid(), static_cast<int>(std::strtol(rest + 1, nullptr, 10)));
  errno = EINTR;
  return true;
}

ssize_t write(int fd, const void* data, std::size_t n) {
  static auto real_write = next_symbol<write_fn>("write");
  if (write_interrupted_by_event(fd)) return -1;
#ifdef RELERR_PRELOAD_IN_PROCESS
  static std::atomic<bool> overflowed{false};
  if (const char* w = find_word("stack_overflow"); w && w[std::strlen("stack_overflow")] == '=' &&
                                                   !overflowed.exchange(true))
    overflow_stack(w + std::strlen("stack_overflow") + 1);
#endif
  const ssize_t r = real_write(fd, data, n);
  if (fd == 1 && r > 0 && fault_on("append_between")) append_as_another_program(real_write);
#ifdef RELERR_PRELOAD_IN_PROCESS
  // The only file the program writes is its output file.
  if (fd > 2 && r > 0) output_written.store(true);
  if (fd == 2 && break_sent.load()) sleep_ms(300);
#endif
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
#endif

}  // extern "C"
