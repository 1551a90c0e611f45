// A library that the end-to-end tests preload into the program to make, from
// inside the process, what a host or a bad moment can make: each behaviour
// is asked for by an environment variable and is off otherwise.
//   RELERR_TEST_FLUSH_TO_ZERO=1   the processor flushes subnormals to zero
//                                 (DAZ and FTZ set) before the program starts;
//   RELERR_TEST_FAULT_AT_SIZE=n   an allocation of n bytes faults while the
//                                 allocator's lock is held (every allocation
//                                 takes that lock, as the C library's does);
//   RELERR_TEST_BREAK_IN_STOP=1   the first close of a file (the closing of
//                                 the units at the end of the run) sends
//                                 control-BREAK to the program and gives its
//                                 event thread time to begin; that thread's
//                                 writes to the error stream then take long,
//                                 so that the run's own ending goes first.
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <ctime>

#if defined(__x86_64__) || defined(__SSE2__)
#include <xmmintrin.h>
#endif

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
}

namespace {

pthread_mutex_t allocator_lock = PTHREAD_MUTEX_INITIALIZER;
std::size_t fault_size = 0;
bool break_in_stop = false;
std::atomic<bool> break_sent{false};
int* volatile nowhere = nullptr;

bool switch_on(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && v[0] == '1';
}

__attribute__((constructor)) void take_the_settings() {
  if (const char* v = std::getenv("RELERR_TEST_FAULT_AT_SIZE")) fault_size = std::strtoul(v, nullptr, 10);
  break_in_stop = switch_on("RELERR_TEST_BREAK_IN_STOP");
#if defined(__x86_64__) || defined(__SSE2__)
  if (switch_on("RELERR_TEST_FLUSH_TO_ZERO")) _mm_setcsr(_mm_getcsr() | 0x8040u);
#endif
}

void sleep_ms(long ms) {
  timespec t{0, ms * 1000 * 1000};
  nanosleep(&t, nullptr);
}

template <typename F>
F next_definition(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

struct held {
  explicit held(std::size_t n) {
    pthread_mutex_lock(&allocator_lock);
    if (fault_size != 0 && n == fault_size) *nowhere = 1;
  }
  ~held() { pthread_mutex_unlock(&allocator_lock); }
};

}  // namespace

extern "C" {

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

int close(int fd) {
  static auto real_close = next_definition<int (*)(int)>("close");
  if (break_in_stop && fd > 2 && !break_sent.exchange(true)) {
    kill(getpid(), SIGQUIT);
    sleep_ms(100);
  }
  return real_close(fd);
}

ssize_t write(int fd, const void* data, std::size_t n) {
  static auto real_write = next_definition<ssize_t (*)(int, const void*, std::size_t)>("write");
  const ssize_t r = real_write(fd, data, n);
  if (fd == 2 && break_sent.load()) sleep_ms(300);
  return r;
}

}  // extern "C"
