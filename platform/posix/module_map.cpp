// The map of the loaded modules, taken once at start-up, for the stack walk
// at a fault: the loader's own lookup takes the loader's lock, which the
// faulting thread may hold, so the walk names a frame's module from this
// copy. Also whether the code at the fault is the program's own: a fault
// that arose inside a library (the C library, the allocator, the loader)
// may have left that library's state and locks in any shape, and the stack
// is not walked then. The map also holds each module's table of unwind
// entries, where the unwinder of the Linux program looks them up (at the
// end of this file). Where the loader offers no walk over its modules
// (macOS), there is no map: each frame is named by the loader's own lookup
// (dladdr) at the fault, and the stack is walked at every fault. The
// program's own file is asked of the system only when a traceback first
// names it, since a run without a traceback has no use for it; where the
// system does not tell it, the loader's name for the program is taken with
// the map.
#include <dlfcn.h>
#if !defined(__APPLE__)
#include <link.h>
#endif

#include <atomic>
#include <cstring>

#include "platform/posix/internal.h"
#include "platform/posix/per_system.h"

namespace platform::posix_detail {

namespace {

char program_path[260];
// 0: not asked yet; 1: being asked; 2: known (possibly empty).
std::atomic<int> program_path_state{0};

}  // namespace

// The first caller asks the system; one that comes while it is being asked
// (another thread, or a fault that interrupted the asking) gets no name.
const char* program_file() {
  int expected = 0;
  if (program_path_state.compare_exchange_strong(expected, 1)) {
    find_executable_path(program_path, sizeof program_path);
    program_path_state.store(2);
  }
  return program_path_state.load() == 2 ? program_path : "";
}

#if defined(__APPLE__)

void take_module_map() {}

bool module_name_at(std::uintptr_t pc, char* name, std::size_t size) {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(pc), &info) == 0 || info.dli_fname == nullptr) return false;
  const char* from = info.dli_fname[0] != '\0' ? info.dli_fname : program_file();
  std::size_t n = std::strlen(from);
  if (n >= size) n = size - 1;
  std::memcpy(name, from, n);
  name[n] = '\0';
  return true;
}

void judge_fault_point(std::uintptr_t, bool) {}

bool stack_walk_declined() { return false; }

#else

namespace {

constexpr int max_modules = 64;
constexpr int max_segments = 8;

struct module_entry {
  std::uintptr_t low[max_segments];
  std::uintptr_t high[max_segments];
  int segments;
  std::uintptr_t unwind_table;  // the PT_GNU_EH_FRAME segment; 0: none
  bool is_program;
  char name[260];
};

module_entry modules[max_modules];
int module_count = 0;

void copy_name(char* to, std::size_t size, const char* from) {
  std::size_t n = std::strlen(from);
  if (n >= size) n = size - 1;
  std::memcpy(to, from, n);
  to[n] = '\0';
}

int add_module(dl_phdr_info* info, std::size_t, void*) {
  if (module_count == max_modules) return 1;
  module_entry& m = modules[module_count];
  m.segments = 0;
  m.unwind_table = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type == PT_GNU_EH_FRAME) m.unwind_table = info->dlpi_addr + ph.p_vaddr;
    if (ph.p_type != PT_LOAD || m.segments == max_segments) continue;
    m.low[m.segments] = info->dlpi_addr + ph.p_vaddr;
    m.high[m.segments] = info->dlpi_addr + ph.p_vaddr + ph.p_memsz;
    ++m.segments;
  }
  // The program itself comes first, with an empty name. Where the system
  // does not tell the program's own file, the loader knows the name it was
  // started with; asked here, at start-up, never in a fault.
  m.is_program = module_count == 0;
  const char* name = info->dlpi_name;
  if (name == nullptr) name = "";
  Dl_info loader{};
  if (name[0] == '\0' && !(m.is_program && executable_path_is_told()) && m.segments > 0 &&
      dladdr(reinterpret_cast<void*>(m.low[0]), &loader) != 0 && loader.dli_fname != nullptr)
    name = loader.dli_fname;
  copy_name(m.name, sizeof m.name, name);
  ++module_count;
  return 0;
}

const module_entry* module_at(std::uintptr_t pc) {
  for (int i = 0; i < module_count; ++i)
    for (int s = 0; s < modules[i].segments; ++s)
      if (pc >= modules[i].low[s] && pc < modules[i].high[s]) return &modules[i];
  return nullptr;
}

std::atomic<bool> walk_declined{false};

}  // namespace

void take_module_map() {
  module_count = 0;
  dl_iterate_phdr(add_module, nullptr);
}

bool module_name_at(std::uintptr_t pc, char* name, std::size_t size) {
  const module_entry* m = module_at(pc);
  if (m == nullptr) return false;
  const char* file = m->is_program ? program_file() : "";
  copy_name(name, size, file[0] != '\0' ? file : m->name);
  return true;
}

void judge_fault_point(std::uintptr_t pc, bool sent) {
  // A signal sent from outside interrupted the thread between two
  // instructions of whatever it ran; that is no damage to walk through.
  const module_entry* m = module_at(pc);
  walk_declined.store(!sent && (m == nullptr || !m->is_program));
}

bool stack_walk_declined() { return walk_declined.load(); }

#endif

}  // namespace platform::posix_detail

#if defined(DLFO_STRUCT_HAS_EH_DBASE) && !DLFO_STRUCT_HAS_EH_DBASE
// The unwinder of the compiler's run-time, which the Linux program links
// statically, finds the unwind table of a code address with the loader's
// _dl_find_object, a function of glibc 2.35 and later; the program would
// then not start on an older C library. Its link sends those calls here
// instead (-Wl,--wrap=_dl_find_object, CMakeLists.txt): the answer comes
// from the module map, which, like the loader's own answer, takes no lock,
// so it can be asked in a fault too. No module loads after start-up. Before
// the map is taken no code address is found, and only the unwind table is
// told (the unwinder reads no other field).
extern "C" int __wrap__dl_find_object(void* pc, dl_find_object* result) {
  using namespace platform::posix_detail;
  const module_entry* m = module_at(reinterpret_cast<std::uintptr_t>(pc));
  if (m == nullptr || m->unwind_table == 0) return -1;
  *result = dl_find_object{};
  result->dlfo_map_start = reinterpret_cast<void*>(m->low[0]);
  result->dlfo_map_end = reinterpret_cast<void*>(m->high[m->segments - 1]);
  result->dlfo_eh_frame = reinterpret_cast<void*>(m->unwind_table);
  return 0;
}
#endif
