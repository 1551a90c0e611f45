// The stack walk of the POSIX backend: the return addresses of the calling
// frames from the C library's backtrace, started at the point of the
// exception being handled when there is one, and each frame's module from
// the loader.
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdint>
#include <cstring>

#include "platform/platform.h"
#include "platform/posix/internal.h"

namespace platform {

using namespace posix_detail;

int walk_stack(frame* frames, int max) {
  if (max <= 0) return 0;
  if (stack_walk_declined()) return -1;
  // Room for this function's own frame and those of a signal delivery.
  constexpr int own_frames = 8;
  constexpr int walk_room = 320;
  void* pcs[walk_room];
  const int want = max + own_frames < walk_room ? max + own_frames : walk_room;
  const int n = backtrace(pcs, want);
  if (n <= 0) return -1;

  int first = n > 1 ? 1 : 0;  // not this function
  if (std::uintptr_t at = exception_pc.load()) {
    for (int i = 0; i < n; ++i) {
      if (reinterpret_cast<std::uintptr_t>(pcs[i]) == at) {
        first = i;
        break;
      }
    }
  }
  int count = 0;
  for (int i = first; i < n && count < max; ++i, ++count) {
    frame& f = frames[count];
    f.pc = reinterpret_cast<std::uintptr_t>(pcs[i]);
    f.module[0] = '\0';
    if (module_name_at(f.pc, f.module, sizeof f.module) || exception_pc.load() != 0) continue;
    Dl_info info{};
    const char* name = nullptr;
    if (dladdr(pcs[i], &info) != 0 && info.dli_fname != nullptr)
      name = info.dli_fname[0] != '\0' ? info.dli_fname : executable_path;
    if (name != nullptr) {
      std::size_t len = std::strlen(name);
      if (len >= sizeof f.module) len = sizeof f.module - 1;
      std::memcpy(f.module, name, len);
      f.module[len] = '\0';
    }
  }
  return count;
}

}  // namespace platform
