// The services in which the POSIX systems that the backend runs on differ:
// the lock that keeps a file's share mode, the C library's error texts, the
// main thread's stack bounds, the program's own file and whether a debugger
// traces the process. Each has a branch for Linux with glibc, one for
// macOS, and a portable one for every other POSIX system; a build with RELERR_POSIX_PORTABLE defined takes the
// portable branches on Linux too, so that they are run somewhere. Nothing
// outside platform/posix includes this.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::posix_detail {

// Takes the share-mode lock on fd, which belongs to the open file
// description, so that the same file opened twice in one process conflicts
// as it does between processes: readers share it, a writer holds it alone.
// False only when another connection holds the file against this one; a
// file system without locks shares the file as if nobody held it.
bool take_share_lock(int fd, bool writing);

// The C library's text for the errno value code, copied to buf; null when
// the library has no text of its own for it.
const char* errno_text(int code, char* buf, std::size_t size);

// The lowest address of the main thread's stack (on macOS, of the calling
// thread's); 0 when the system does not say. Asked in a fault: it reads
// memory and makes only system calls that are safe in a signal handler.
std::uintptr_t main_thread_stack_low();

// The path of the program's own file, as far as the system tells it, into
// buf (empty when it tells nothing). Safe in a signal handler.
void find_executable_path(char* buf, std::size_t size);
// Whether find_executable_path tells anything on this system.
bool executable_path_is_told();

// True when a debugger traces this process.
bool tracer_attached();

}  // namespace platform::posix_detail
