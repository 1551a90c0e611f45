// The stack walk of the POSIX backend, from the unwinder that the C++
// run-time carries: each frame's code address, its stack pointer, its
// call-frame address (the caller's stack pointer at the call, just above the
// saved return address), the return address and the four machine words
// above it. The outermost frame has no return address and no words above.
// After a fault the walk passes through the signal frame, whose unwind
// information restores the interrupted registers, and starts at the frame
// whose code address is the one of the saved context. Each frame's module
// comes from a table of the loaded modules, or is the program's own file
// when it is linked statically and no loader knows its code. The walk takes its state on the
// stack and needs no allocation and no lock: the table and the unwinder's
// first use are made at install time.
#include <dlfcn.h>
#if !defined(__APPLE__)
#include <link.h>  // the program-header walk; macOS has none
#endif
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

// The loaded modules, their code and data ranges and file names, noted
// when the walk is prepared, so that naming a frame's module takes no lock
// of the loader. A module loaded later is asked of the loader itself, and
// so is every module on macOS, which has no walk of the program headers.
struct module_range {
  std::uintptr_t low, high;
  const char* name;  // the loader's own text, kept while the module stays
};
constexpr int module_room = 64;
module_range modules[module_room];
int module_count = 0;

#if !defined(__APPLE__)
int note_module(dl_phdr_info* info, std::size_t, void*) {
  std::uintptr_t low = UINTPTR_MAX, high = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const auto& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    const std::uintptr_t start = info->dlpi_addr + ph.p_vaddr;
    if (start < low) low = start;
    if (start + ph.p_memsz > high) high = start + ph.p_memsz;
  }
  if (low < high && module_count < module_room) {
    const char* name = info->dlpi_name != nullptr ? info->dlpi_name : "";
    modules[module_count++] = {low, high, name[0] != '\0' ? name : executable_path};
  }
  return 0;
}
#endif

void module_of(std::uintptr_t pc, char (&out)[sizeof(frame::module)]) {
  out[0] = '\0';
  const char* name = nullptr;
  for (int i = 0; i < module_count && name == nullptr; ++i)
    if (pc >= modules[i].low && pc < modules[i].high) name = modules[i].name;
  Dl_info info{};
  if (name == nullptr && dladdr(reinterpret_cast<void*>(pc), &info) != 0 && info.dli_fname != nullptr)
    name = info.dli_fname[0] != '\0' ? info.dli_fname : executable_path;
  if (name == nullptr) return;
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

// The module table, and a walk of the whole stack that keeps no frame: the
// unwinder sets up its tables and finds the program's unwind information
// now. Needs executable_path filled in.
void prepare_stack_walk() {
  module_count = 0;
#if !defined(__APPLE__)
  dl_iterate_phdr(note_module, nullptr);
#endif
  frame none[1];
  walk_from(1, none, 1);
}

}  // namespace posix_detail

int walk_stack(frame* frames, int max) {
  if (max <= 0) return 0;
  int count = 0;
  if (std::uintptr_t at = exception_pc.load()) count = walk_from(at, frames, max);
  // No exception, or no frame holds its address (the unwinder could not
  // pass the signal frame): the frames from the caller outward.
  if (count == 0) count = walk_from(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)), frames, max);
  return count > 0 ? count : -1;
}

}  // namespace platform
