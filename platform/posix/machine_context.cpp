// The machine context that a fault signal delivers, read in the one place
// per architecture and system: the code address and the stack pointer at
// the fault (where the fault is judged and the stack walk starts), and for
// the long traceback the general registers, the instruction pointer, the
// stack pointer and the flags, in the order of the system's register set.
// Where there is no table, a fault has no dump and no known point.
#include <signal.h>
#if defined(__APPLE__)
#include <sys/ucontext.h>  // <ucontext.h> is only for the old context routines there
#else
#include <ucontext.h>
#endif

#include <cstdint>

#include "platform/platform.h"
#include "platform/posix/internal.h"

namespace platform {

using namespace posix_detail;

namespace {

struct register_slot {
  const char* name;
  int index;
};

#if defined(__linux__) && defined(__x86_64__)
constexpr register_slot slots[] = {
    {"R8", REG_R8},   {"R9", REG_R9},   {"R10", REG_R10}, {"R11", REG_R11}, {"R12", REG_R12},
    {"R13", REG_R13}, {"R14", REG_R14}, {"R15", REG_R15}, {"Rdi", REG_RDI}, {"Rsi", REG_RSI},
    {"Rbp", REG_RBP}, {"Rbx", REG_RBX}, {"Rdx", REG_RDX}, {"Rax", REG_RAX}, {"Rcx", REG_RCX},
    {"Rsp", REG_RSP}, {"Rip", REG_RIP}, {"EFlags", REG_EFL},
};
constexpr int pc_index = REG_RIP, sp_index = REG_RSP;
std::uintptr_t value_of(const ucontext_t& uc, int index) {
  return static_cast<std::uintptr_t>(uc.uc_mcontext.gregs[index]);
}
#elif defined(__linux__) && defined(__i386__)
// The register set also holds the segment registers, the trap number and a
// second copy of the stack pointer, which are no general registers.
constexpr register_slot slots[] = {
    {"Edi", REG_EDI}, {"Esi", REG_ESI}, {"Ebp", REG_EBP}, {"Esp", REG_ESP}, {"Ebx", REG_EBX},
    {"Edx", REG_EDX}, {"Ecx", REG_ECX}, {"Eax", REG_EAX}, {"Eip", REG_EIP}, {"EFlags", REG_EFL},
};
constexpr int pc_index = REG_EIP, sp_index = REG_ESP;
std::uintptr_t value_of(const ucontext_t& uc, int index) {
  return static_cast<std::uintptr_t>(uc.uc_mcontext.gregs[index]);
}
#elif defined(__linux__) && defined(__aarch64__)
// X0 to X30, then the stack pointer, the program counter and the state.
constexpr int sp_slot = 31, pc_slot = 32, pstate_slot = 33;
constexpr register_slot slots[] = {
    {"X0", 0},   {"X1", 1},   {"X2", 2},   {"X3", 3},   {"X4", 4},   {"X5", 5},   {"X6", 6},
    {"X7", 7},   {"X8", 8},   {"X9", 9},   {"X10", 10}, {"X11", 11}, {"X12", 12}, {"X13", 13},
    {"X14", 14}, {"X15", 15}, {"X16", 16}, {"X17", 17}, {"X18", 18}, {"X19", 19}, {"X20", 20},
    {"X21", 21}, {"X22", 22}, {"X23", 23}, {"X24", 24}, {"X25", 25}, {"X26", 26}, {"X27", 27},
    {"X28", 28}, {"Fp", 29},  {"Lr", 30},  {"Sp", sp_slot}, {"Pc", pc_slot}, {"Pstate", pstate_slot},
};
constexpr int pc_index = pc_slot, sp_index = sp_slot;
std::uintptr_t value_of(const ucontext_t& uc, int index) {
  switch (index) {
    case sp_slot: return static_cast<std::uintptr_t>(uc.uc_mcontext.sp);
    case pc_slot: return static_cast<std::uintptr_t>(uc.uc_mcontext.pc);
    case pstate_slot: return static_cast<std::uintptr_t>(uc.uc_mcontext.pstate);
    default: return static_cast<std::uintptr_t>(uc.uc_mcontext.regs[index]);
  }
}
#elif defined(__linux__) && defined(__s390x__)
// The general registers R0 to R14, then R15, the stack pointer of the
// system's calling convention, and the two halves of the program status
// word: the address of the next instruction and the state.
constexpr int sp_slot = 15, pc_slot = 16, mask_slot = 17;
constexpr register_slot slots[] = {
    {"R0", 0},   {"R1", 1},   {"R2", 2},   {"R3", 3},   {"R4", 4},       {"R5", 5},
    {"R6", 6},   {"R7", 7},   {"R8", 8},   {"R9", 9},   {"R10", 10},     {"R11", 11},
    {"R12", 12}, {"R13", 13}, {"R14", 14}, {"Sp", sp_slot}, {"Pc", pc_slot}, {"PswMask", mask_slot},
};
constexpr int pc_index = pc_slot, sp_index = sp_slot;
std::uintptr_t value_of(const ucontext_t& uc, int index) {
  switch (index) {
    case pc_slot: return static_cast<std::uintptr_t>(uc.uc_mcontext.psw.addr);
    case mask_slot: return static_cast<std::uintptr_t>(uc.uc_mcontext.psw.mask);
    default: return static_cast<std::uintptr_t>(uc.uc_mcontext.gregs[index]);
  }
}
#elif defined(__APPLE__) && defined(__x86_64__)
// The thread state lists its registers as 64-bit words in this order; the
// segment registers after the flags are no general registers.
constexpr register_slot slots[] = {
    {"Rax", 0},  {"Rbx", 1},  {"Rcx", 2},  {"Rdx", 3},  {"Rdi", 4},  {"Rsi", 5},
    {"Rbp", 6},  {"Rsp", 7},  {"R8", 8},   {"R9", 9},   {"R10", 10}, {"R11", 11},
    {"R12", 12}, {"R13", 13}, {"R14", 14}, {"R15", 15}, {"Rip", 16}, {"EFlags", 17},
};
constexpr int pc_index = 16, sp_index = 7;
std::uintptr_t value_of(const ucontext_t& uc, int index) {
  const auto& ss = uc.uc_mcontext->__ss;
  const std::uint64_t words[] = {ss.__rax, ss.__rbx, ss.__rcx, ss.__rdx, ss.__rdi, ss.__rsi,
                                 ss.__rbp, ss.__rsp, ss.__r8,  ss.__r9,  ss.__r10, ss.__r11,
                                 ss.__r12, ss.__r13, ss.__r14, ss.__r15, ss.__rip, ss.__rflags};
  return static_cast<std::uintptr_t>(words[index]);
}
#elif defined(__APPLE__) && defined(__aarch64__)
// X0 to X28, then the frame pointer, the link register, the stack pointer,
// the program counter and the state, as the thread state lists them.
constexpr int fp_slot = 29, lr_slot = 30, sp_slot = 31, pc_slot = 32, cpsr_slot = 33;
constexpr register_slot slots[] = {
    {"X0", 0},   {"X1", 1},   {"X2", 2},   {"X3", 3},   {"X4", 4},   {"X5", 5},   {"X6", 6},
    {"X7", 7},   {"X8", 8},   {"X9", 9},   {"X10", 10}, {"X11", 11}, {"X12", 12}, {"X13", 13},
    {"X14", 14}, {"X15", 15}, {"X16", 16}, {"X17", 17}, {"X18", 18}, {"X19", 19}, {"X20", 20},
    {"X21", 21}, {"X22", 22}, {"X23", 23}, {"X24", 24}, {"X25", 25}, {"X26", 26}, {"X27", 27},
    {"X28", 28}, {"Fp", fp_slot}, {"Lr", lr_slot}, {"Sp", sp_slot}, {"Pc", pc_slot}, {"Cpsr", cpsr_slot},
};
constexpr int pc_index = pc_slot, sp_index = sp_slot;
std::uintptr_t value_of(const ucontext_t& uc, int index) {
  const auto& ss = uc.uc_mcontext->__ss;
  switch (index) {
    case fp_slot: return static_cast<std::uintptr_t>(ss.__fp);
    case lr_slot: return static_cast<std::uintptr_t>(ss.__lr);
    case sp_slot: return static_cast<std::uintptr_t>(ss.__sp);
    case pc_slot: return static_cast<std::uintptr_t>(ss.__pc);
    case cpsr_slot: return static_cast<std::uintptr_t>(ss.__cpsr);
    default: return static_cast<std::uintptr_t>(ss.__x[index]);
  }
}
#else
#define RELERR_NO_CONTEXT_DUMP 1
#endif

}  // namespace

namespace posix_detail {

fault_point fault_point_of(const void* context) {
#if defined(RELERR_NO_CONTEXT_DUMP)
  (void)context;
  return {};
#else
  const auto& uc = *static_cast<const ucontext_t*>(context);
  return {value_of(uc, pc_index), value_of(uc, sp_index)};
#endif
}

}  // namespace posix_detail

int exception_registers(context_register* registers, int max) {
  const void* saved = exception_context.load();
  if (saved == nullptr || max <= 0) return 0;
#if defined(RELERR_NO_CONTEXT_DUMP)
  (void)registers;
  return 0;
#else
  static_assert(sizeof slots / sizeof slots[0] <= max_context_registers);
  const auto& uc = *static_cast<const ucontext_t*>(saved);
  int n = 0;
  for (const register_slot& slot : slots) {
    if (n == max) break;
    registers[n++] = {slot.name, value_of(uc, slot.index)};
  }
  return n;
#endif
}

}  // namespace platform
