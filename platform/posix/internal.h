// State that the POSIX backend's process, signal, machine-context and
// stack-walk files share: whether the process is ending, the code address
// and the machine context of the exception being handled (where a stack
// walk starts, and what the long traceback dumps), the program's own file
// (the module name of its frames) and the module map taken at start-up.
// Nothing outside platform/posix includes this.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace platform::posix_detail {

// Set by the first thread that ends the process; console events that
// arrive afterwards change nothing.
extern std::atomic<bool> process_ending;
// The code address at which the exception being handled arose; the stack
// walk starts there. 0 while no exception is being handled.
extern std::atomic<std::uintptr_t> exception_pc;
// The machine context (a ucontext_t) saved by the signal of the fault being
// handled; null while none is, and for an exception that the program raised
// itself, which has no saved context.
extern std::atomic<const void*> exception_context;
// The program's own file as the system tells it, asked at the first call
// (module_map.cpp); empty when the system does not tell. Safe in a signal
// handler.
const char* program_file();

// Makes the first use of the unwinder, so that a walk in a fault finds it
// ready.
void prepare_stack_walk();

// The map of the loaded modules, taken at start-up (module_map.cpp).
void take_module_map();
// The file name of the module that holds pc, from that map; false when pc
// lies in none of the modules mapped at start-up.
bool module_name_at(std::uintptr_t pc, char* name, std::size_t size);
// The code address and the stack pointer at a fault, from the machine
// context (a ucontext_t) that its signal delivered; both 0 on a system
// whose context this backend cannot read (machine_context.cpp).
struct fault_point {
  std::uintptr_t pc = 0;
  std::uintptr_t sp = 0;
};
fault_point fault_point_of(const void* context);

// Notes where a fault arose: the stack is not walked from a fault (not a
// signal sent from outside) whose code lies outside the program's own image.
void judge_fault_point(std::uintptr_t pc, bool sent);
bool stack_walk_declined();

// Called after a read of fd that failed or delivered nothing, or a write
// that failed: when fd is the controlling terminal and it has hung up, this
// is the window-close event (unless another event came first), and the call
// does not return while the run is not ending. Otherwise it returns with
// errno unchanged.
void notice_terminal_hang_up(int fd);

// Around every system call of the main thread that may wait (a read, a
// write, an open that may wait for a FIFO's other end): before_waiting_call
// acts on a console event that has come (the run ends there; a write is
// first given the bound to finish the record), and marks the call as one
// that a later event must interrupt (a handler that comes before the call
// waits arms the program's wake-up for it); after_waiting_call clears the
// mark and the wake-up. A call interrupted by a signal (EINTR) goes round
// both again.
enum class waiting_call { read, write, open };
void before_waiting_call(waiting_call call);
void after_waiting_call();
// Called when such a call was interrupted before it moved anything, before
// it is made again: once the bound after an event that ends the run has run
// out, the process ends there with the event's status.
void go_on_after_interruption();

// What a standard descriptor reaches is learnt once (files.cpp); a
// descriptor that the run itself puts in its place (the error stream sent
// to the FORT0 file) is learnt anew at its next use.
void standard_descriptor_replaced(int fd);

}  // namespace platform::posix_detail
