// The Win32 stack walk of the traceback. The walking and symbol services of
// the image-help library are loaded when first needed, from imagehlp.dll or,
// failing that, dbghelp.dll, which serves the same functions; without
// StackWalk64, SymInitialize, SymCleanup and SymFunctionTableAccess64 there
// is no walk. The symbol service is started for the process before each walk
// and stopped after it. The walk starts at the kept exception context while
// an exception is being handled, else at the point of the call; each frame
// names the file of the module whose image holds its code address and
// carries the addresses and parameters that the walk reports. The kept
// context is also what the long traceback dumps.
#include <windows.h>

#include <dbghelp.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <cstring>

#include "platform/platform.h"
#include "platform/win32/exception_context.h"

namespace platform {
namespace {

using stack_walk_fn = BOOL(WINAPI*)(DWORD, HANDLE, HANDLE, LPSTACKFRAME64, PVOID,
                                    PREAD_PROCESS_MEMORY_ROUTINE64, PFUNCTION_TABLE_ACCESS_ROUTINE64,
                                    PGET_MODULE_BASE_ROUTINE64, PTRANSLATE_ADDRESS_ROUTINE64);
using sym_initialize_fn = BOOL(WINAPI*)(HANDLE, PCSTR, BOOL);
using sym_cleanup_fn = BOOL(WINAPI*)(HANDLE);
using table_access_fn = PVOID(WINAPI*)(HANDLE, DWORD64);
using module_base_fn = DWORD64(WINAPI*)(HANDLE, DWORD64);

struct walk_library {
  stack_walk_fn stack_walk = nullptr;
  sym_initialize_fn sym_initialize = nullptr;
  sym_cleanup_fn sym_cleanup = nullptr;
  table_access_fn table_access = nullptr;
  module_base_fn module_base = nullptr;  // optional: VirtualQuery serves too
  bool usable() const { return stack_walk && sym_initialize && sym_cleanup && table_access; }
};

template <typename F>
F lookup(HMODULE library, const char* name) {
  // Through the generic function type, which converts to any other.
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

walk_library load_from(const char* file) {
  walk_library w;
  HMODULE library = LoadLibraryA(file);
  if (library == nullptr) return w;
  w.stack_walk = lookup<stack_walk_fn>(library, "StackWalk64");
  w.sym_initialize = lookup<sym_initialize_fn>(library, "SymInitialize");
  w.sym_cleanup = lookup<sym_cleanup_fn>(library, "SymCleanup");
  w.table_access = lookup<table_access_fn>(library, "SymFunctionTableAccess64");
  w.module_base = lookup<module_base_fn>(library, "SymGetModuleBase64");
  if (!w.usable()) {
    FreeLibrary(library);
    return walk_library{};
  }
  return w;
}

// Loaded once and kept for the rest of the process.
const walk_library& library() {
  static const walk_library loaded = [] {
    walk_library w = load_from("imagehlp.dll");
    return w.usable() ? w : load_from("dbghelp.dll");
  }();
  return loaded;
}

// The image-help services are not safe for two threads at once.
SRWLOCK walk_lock = SRWLOCK_INIT;

CONTEXT kept_context;
std::atomic<bool> context_kept{false};

DWORD64 WINAPI allocation_base(HANDLE, DWORD64 address) {
  MEMORY_BASIC_INFORMATION mbi;
  if (VirtualQuery(reinterpret_cast<LPCVOID>(static_cast<std::uintptr_t>(address)), &mbi, sizeof mbi) == 0)
    return 0;
  return reinterpret_cast<DWORD64>(mbi.AllocationBase);
}

void module_file(std::uintptr_t pc, char (&out)[sizeof(frame::module)]) {
  out[0] = '\0';
  const DWORD64 base = allocation_base(nullptr, pc);
  if (base == 0) return;
  DWORD n = GetModuleFileNameA(reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(base)), out,
                               static_cast<DWORD>(sizeof out));
  if (n >= sizeof out) n = sizeof out - 1;
  out[n] = '\0';
}

// The machine type and the first frame's addresses from a context.
bool first_frame(const CONTEXT& c, DWORD* machine, STACKFRAME64* f) {
  std::memset(f, 0, sizeof *f);
#if defined(_M_X64) || defined(__x86_64__)
  *machine = IMAGE_FILE_MACHINE_AMD64;
  f->AddrPC.Offset = c.Rip;
  f->AddrFrame.Offset = c.Rbp;
  f->AddrStack.Offset = c.Rsp;
#elif defined(_M_IX86) || defined(__i386__)
  *machine = IMAGE_FILE_MACHINE_I386;
  f->AddrPC.Offset = c.Eip;
  f->AddrFrame.Offset = c.Ebp;
  f->AddrStack.Offset = c.Esp;
#else
  (void)c;
  (void)machine;
  return false;
#endif
  f->AddrPC.Mode = AddrModeFlat;
  f->AddrFrame.Mode = AddrModeFlat;
  f->AddrStack.Mode = AddrModeFlat;
  return true;
}

// Walks outward from context, which the walk changes. Skips `skip` frames.
// The parameters are those that the walk read through the process's memory
// service, which reports an unreadable address instead of faulting; they
// are kept only when asked for.
int walk_from(const walk_library& w, CONTEXT& context, int skip, frame* frames, int max, bool with_params) {
  DWORD machine = 0;
  STACKFRAME64 f;
  if (!first_frame(context, &machine, &f)) return -1;
  HANDLE process = GetCurrentProcess();
  HANDLE thread = GetCurrentThread();
  if (!w.sym_initialize(process, nullptr, TRUE)) return -1;
  PGET_MODULE_BASE_ROUTINE64 base = w.module_base ? w.module_base : allocation_base;
  int count = 0;
  while (count < max &&
         w.stack_walk(machine, process, thread, &f, &context, nullptr, w.table_access, base, nullptr)) {
    if (f.AddrPC.Offset == 0) break;
    if (skip > 0) {
      --skip;
    } else {
      frame& out = frames[count++];
      out.pc = static_cast<std::uintptr_t>(f.AddrPC.Offset);
      out.return_address = static_cast<std::uintptr_t>(f.AddrReturn.Offset);
      out.frame_address = static_cast<std::uintptr_t>(f.AddrFrame.Offset);
      out.stack_address = static_cast<std::uintptr_t>(f.AddrStack.Offset);
      for (int i = 0; i < 4; ++i) out.params[i] = with_params ? static_cast<std::uintptr_t>(f.Params[i]) : 0;
      module_file(out.pc, out.module);
    }
    // The first frame without a return address is the last.
    if (f.AddrReturn.Offset == 0) break;
  }
  w.sym_cleanup(process);
  return count;
}

}  // namespace

void keep_exception_context(const CONTEXT& context) {
  kept_context = context;
  context_kept.store(true);
}

void forget_exception_context() { context_kept.store(false); }

void prepare_stack_walk() { library(); }

// The general registers, the instruction pointer, the stack pointer and the
// flags, in the order in which the context record holds them.
int exception_registers(context_register* registers, int max) {
  if (!context_kept.load() || max <= 0) return 0;
  const CONTEXT& c = kept_context;
#if defined(_M_X64) || defined(__x86_64__)
  const context_register saved[] = {
      {"EFlags", c.EFlags}, {"Rax", c.Rax}, {"Rcx", c.Rcx}, {"Rdx", c.Rdx}, {"Rbx", c.Rbx}, {"Rsp", c.Rsp},
      {"Rbp", c.Rbp},       {"Rsi", c.Rsi}, {"Rdi", c.Rdi}, {"R8", c.R8},   {"R9", c.R9},   {"R10", c.R10},
      {"R11", c.R11},       {"R12", c.R12}, {"R13", c.R13}, {"R14", c.R14}, {"R15", c.R15}, {"Rip", c.Rip},
  };
#elif defined(_M_IX86) || defined(__i386__)
  const context_register saved[] = {
      {"Edi", c.Edi}, {"Esi", c.Esi}, {"Ebx", c.Ebx}, {"Edx", c.Edx},       {"Ecx", c.Ecx},
      {"Eax", c.Eax}, {"Ebp", c.Ebp}, {"Eip", c.Eip}, {"EFlags", c.EFlags}, {"Esp", c.Esp},
  };
#else
  (void)c;
  (void)registers;
  return 0;
#endif
#if defined(_M_X64) || defined(__x86_64__) || defined(_M_IX86) || defined(__i386__)
  const int n = std::min(static_cast<int>(std::size(saved)), max);
  std::copy(saved, saved + n, registers);
  return n;
#endif
}

int walk_stack(frame* frames, int max, bool with_params) {
  if (max <= 0) return 0;
  const walk_library& w = library();
  if (!w.usable()) return -1;
  AcquireSRWLockExclusive(&walk_lock);
  static CONTEXT context;  // large; kept off a stack that may have overflowed
  int skip = 0;
  if (context_kept.load()) {
    context = kept_context;
  } else {
    RtlCaptureContext(&context);
    skip = 1;  // not this function
  }
  int count = walk_from(w, context, skip, frames, max, with_params);
  ReleaseSRWLockExclusive(&walk_lock);
  return count;
}

}  // namespace platform
