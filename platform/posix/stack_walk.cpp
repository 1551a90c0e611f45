// The stack walk of the POSIX backend, from the unwinder that the C++
// run-time carries: each frame's code address, its stack pointer, its
// call-frame address (the caller's stack pointer at the call, just above the
// saved return address), the return address and, for the long traceback
// only, the four machine words above it. The outermost frame has no return
// address and no words above. Those words lie in the caller's frame, which
// may be padding or a sanitizer's red zone, and above the outermost frames
// they may lie past the top of the stack's mapping: they are read through
// the system, which reports an address it cannot read instead of faulting,
// and which no sanitizer watches; a word that cannot be read reads 0.
// After a fault the walk passes through the signal frame, whose unwind
// information restores the interrupted registers, and starts at the frame
// whose code address is the one of the saved context. Each frame's module
// comes from the module map taken at start-up (the program's own file for
// its own code, also when it is linked statically). The walk takes its state
// on the stack and needs no allocation and no lock: the map and the
// unwinder's first use are made at install time, and a fault whose code
// lies outside the program's own image is not walked at all.
#include <dlfcn.h>
#include <unistd.h>
#include <unwind.h>

#if defined(__linux__) && !defined(RELERR_POSIX_PORTABLE)
#include <sys/uio.h>
#define RELERR_READ_BY_PROCESS_VM 1
#elif defined(__APPLE__)
#include <mach/mach.h>
#define RELERR_READ_BY_MACH_VM 1
#endif
#include <cerrno>
#include <fcntl.h>

#include <cstdint>
#include <cstring>

#include "platform/platform.h"
#include "platform/posix/internal.h"

namespace platform {

using namespace posix_detail;

namespace {

// Reads machine words of this process's memory without touching them: a
// word that the system cannot read is 0. Linux reads the process's own
// memory as a debugger would; macOS copies it through the task's virtual
// memory service; elsewhere, and on a Linux that refuses the debugger's
// read (a user-mode emulator, a system-call filter), the words pass through
// a pipe, whose write reports an unreadable buffer (EFAULT) instead of
// faulting. Every one of these is safe in a signal handler.
class word_reader {
 public:
  // A reader that is not `wanted` is never asked and takes nothing.
  explicit word_reader(bool wanted) {
#if defined(RELERR_READ_BY_MACH_VM)
    (void)wanted;
#else
    if (!wanted) return;
    if (::pipe(pipe_) != 0) {
      pipe_[0] = pipe_[1] = -1;
      return;
    }
    for (int fd : pipe_) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
#endif
  }
  ~word_reader() {
    for (int fd : pipe_)
      if (fd >= 0) ::close(fd);
  }
  word_reader(const word_reader&) = delete;
  word_reader& operator=(const word_reader&) = delete;

  std::uintptr_t word_at(std::uintptr_t at) const {
#if defined(RELERR_READ_BY_PROCESS_VM)
    if (!vm_read_refused_) {
      std::uintptr_t word = 0;
      iovec local{&word, sizeof word};
      iovec remote{reinterpret_cast<void*>(at), sizeof word};
      const ssize_t got = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
      if (got == static_cast<ssize_t>(sizeof word)) return word;
      if (got >= 0 || errno == EFAULT) return 0;
      vm_read_refused_ = true;
    }
    return word_through_pipe(at);
#elif defined(RELERR_READ_BY_MACH_VM)
    std::uintptr_t word = 0;
    vm_size_t got = 0;
    if (vm_read_overwrite(mach_task_self(), static_cast<vm_address_t>(at), sizeof word,
                          reinterpret_cast<vm_address_t>(&word), &got) != KERN_SUCCESS ||
        got != sizeof word)
      word = 0;
    return word;
#else
    return word_through_pipe(at);
#endif
  }

 private:
#if !defined(RELERR_READ_BY_MACH_VM)
  std::uintptr_t word_through_pipe(std::uintptr_t at) const {
    std::uintptr_t word = 0;
    if (pipe_[1] < 0) return 0;
    const ssize_t put = ::write(pipe_[1], reinterpret_cast<const void*>(at), sizeof word);
    // A part that did pass is taken back out, so that the pipe stays empty.
    if (put > 0 && ::read(pipe_[0], &word, static_cast<std::size_t>(put)) != put) word = 0;
    if (put != static_cast<ssize_t>(sizeof word)) word = 0;
    return word;
  }
#endif

  int pipe_[2] = {-1, -1};
#if defined(RELERR_READ_BY_PROCESS_VM)
  mutable bool vm_read_refused_ = false;
#endif
};

struct walk {
  frame* frames;
  int max;
  int count;
  // The code address of the first frame to keep.
  std::uintptr_t start;
  bool started;
  // Set when the words above each return address are wanted.
  const word_reader* words;
};

// A frame's module from the map taken at start-up, which takes no lock of
// the loader. Outside a fault a module loaded later is asked of the loader
// itself; in a fault the loader's lock may be held, and the module stays
// unnamed.
void module_of(std::uintptr_t pc, char (&out)[sizeof(frame::module)]) {
  out[0] = '\0';
  if (module_name_at(pc, out, sizeof out) || exception_pc.load() != 0) return;
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(pc), &info) == 0 || info.dli_fname == nullptr) return;
  const char* name = info.dli_fname[0] != '\0' ? info.dli_fname : program_file();
  std::size_t len = std::strlen(name);
  if (len >= sizeof out) len = sizeof out - 1;
  std::memcpy(out, name, len);
  out[len] = '\0';
}

// The unwinder's call-frame address, as it stands when a frame is reported,
// is the one of the frame inside it: the frame's own stack pointer. Its own
// call-frame address, its return address and the words above that are
// known when the frame outside it is reported.
_Unwind_Reason_Code step(_Unwind_Context* context, void* arg) {
  walk& w = *static_cast<walk*>(arg);
  int exact = 0;  // 1 for the interrupted frame of a signal: the address is the faulting one
  const auto pc = static_cast<std::uintptr_t>(_Unwind_GetIPInfo(context, &exact));
  const auto sp = static_cast<std::uintptr_t>(_Unwind_GetCFA(context));
  if (!w.started) {
    if (pc != w.start) return _URC_NO_REASON;
    w.started = true;
  }
  if (pc == 0) return _URC_END_OF_STACK;
  if (w.count > 0) {
    frame& inner = w.frames[w.count - 1];
    inner.return_address = pc;
    inner.frame_address = sp;
    // Whole machine words, read as words: their values are the same
    // whatever the processor's byte order.
    for (int i = 0; i < 4 && sp != 0 && w.words != nullptr; ++i)
      inner.params[i] = w.words->word_at(sp + i * sizeof(std::uintptr_t));
  }
  if (w.count == w.max) return _URC_END_OF_STACK;

  frame& f = w.frames[w.count++];
  f = frame{};
  f.pc = pc;
  f.stack_address = sp;
  module_of(pc, f.module);
  return _URC_NO_REASON;
}

int walk_from(std::uintptr_t start, frame* frames, int max, const word_reader* words) {
  walk w{frames, max, 0, start, false, words};
  _Unwind_Backtrace(step, &w);
  return w.count;
}

}  // namespace

namespace posix_detail {

// The unwinder's first use, now and not in a fault: it sets up its register
// table behind a once flag and binds its lookup of unwind tables in the
// loader. The first frame makes that use; walking the rest of the stack
// would only bring in the unwind tables of the C library's start-up.
void prepare_stack_walk() {
  _Unwind_Backtrace([](_Unwind_Context*, void*) { return _URC_END_OF_STACK; }, nullptr);
}

}  // namespace posix_detail

int walk_stack(frame* frames, int max, bool with_params) {
  if (max <= 0) return 0;
  if (stack_walk_declined()) return -1;
  const word_reader reader(with_params);
  const word_reader* words = with_params ? &reader : nullptr;
  int count = 0;
  if (std::uintptr_t at = exception_pc.load()) {
    count = walk_from(at, frames, max, words);
    // The interrupted frame's stack pointer is the one of the saved context.
    // The unwinder's call-frame address of the signal frame is that pointer
    // on x86-64, but on ARM64 it is the signal frame's own record, on the
    // signal stack.
    if (const void* context = exception_context.load(); count > 0 && context != nullptr) {
      if (const std::uintptr_t sp = fault_point_of(context).sp) frames[0].stack_address = sp;
    }
  }
  // No exception, or no frame holds its address (the unwinder could not
  // pass the signal frame): the frames from the caller outward.
  if (count == 0)
    count = walk_from(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)), frames, max, words);
  return count > 0 ? count : -1;
}

}  // namespace platform
