// The stack walk of the POSIX backend, from the unwinder that the C++
// run-time carries: each frame's code address, its stack pointer, its
// call-frame address (the caller's stack pointer at the call, just above the
// saved return address), the return address and the four machine words
// above it. The outermost frame has no return address and no words above.
// After a fault the walk passes through the signal frame, whose unwind
// information restores the interrupted registers, and starts at the frame
// whose code address is the one of the saved context. Each frame's module
// comes from the module map taken at start-up (the program's own file for
// its own code, also when it is linked statically). The walk takes its state
// on the stack and needs no allocation and no lock: the map and the
// unwinder's first use are made at install time, and a fault whose code
// lies outside the program's own image is not walked at all.
#include <dlfcn.h>
#include <unwind.h>

#include <cstdint>
#include <cstring>

#include "platform/platform.h"
#include "platform/posix/internal.h"

namespace platform {

using namespace posix_detail;

namespace {

struct walk {
  frame* frames;
  int max;
  int count;
  // The code address of the first frame to keep.
  std::uintptr_t start;
  bool started;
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
  const char* name = info.dli_fname[0] != '\0' ? info.dli_fname : executable_path;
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
    // Whole machine words, loaded as words: their values are the same
    // whatever the processor's byte order.
    const auto* above = reinterpret_cast<const std::uintptr_t*>(sp);
    for (int i = 0; i < 4 && sp != 0; ++i) inner.params[i] = above[i];
  }
  if (w.count == w.max) return _URC_END_OF_STACK;

  frame& f = w.frames[w.count++];
  f = frame{};
  f.pc = pc;
  f.stack_address = sp;
  module_of(pc, f.module);
  return _URC_NO_REASON;
}

int walk_from(std::uintptr_t start, frame* frames, int max) {
  walk w{frames, max, 0, start, false};
  _Unwind_Backtrace(step, &w);
  return w.count;
}

}  // namespace

namespace posix_detail {

// A walk of the whole stack that keeps no frame: the unwinder sets up its
// tables and finds the program's unwind information now, not in a fault.
void prepare_stack_walk() {
  frame none[1];
  walk_from(1, none, 1);
}

}  // namespace posix_detail

int walk_stack(frame* frames, int max) {
  if (max <= 0) return 0;
  if (stack_walk_declined()) return -1;
  int count = 0;
  if (std::uintptr_t at = exception_pc.load()) {
    count = walk_from(at, frames, max);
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
  if (count == 0) count = walk_from(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)), frames, max);
  return count > 0 ? count : -1;
}

}  // namespace platform
