// The one interface to the operating system. Everything above this room is
// portable; the POSIX and Win32 backends implement exactly these functions and
// nothing above includes an operating-system header. System error codes are the
// platform's own numbers (errno values on POSIX, GetLastError values on
// Windows); callers that must tell kinds of failure apart ask `classify`.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// ---------------------------------------------------------------- handles

// A file descriptor on POSIX, a HANDLE value on Windows.
using handle = std::intptr_t;
// The all-ones handle value: "no handle".
inline constexpr handle invalid_handle = -1;

enum class std_stream { input, output, error };

// The process's standard handle, or invalid_handle when it is closed.
handle standard_handle(std_stream which);
bool is_standard_handle(handle h);
// Whether h is the standard handle `which`, as standard_handle gives it
// while it is open; the system is asked nothing (no descriptor check).
bool is_standard_stream(handle h, std_stream which);

// Whether h can be a handle that is open at all: neither invalid_handle nor
// a value that the platform never gives an open file (the null handle on
// Windows). Closing such a value is no close.
bool is_valid_handle(handle h);

// ---------------------------------------------------------------- errors

using sys_error = std::uint32_t;

sys_error last_error();
void set_last_error(sys_error code);

// The kinds of failure that callers tell apart; every other code is other.
enum class error_class {
  none,
  file_not_found,
  path_not_found,
  too_many_open_files,
  access_denied,
  write_protected,
  no_such_volume,  // the name's drive or volume does not exist
  no_such_device,  // the device named does not exist or does not answer
  file_exists,
  already_exists,
  invalid_name,
  bad_path_name,
  name_too_long,
  end_of_file,  // a read found the end of the data as a failure
  broken_pipe,
  interrupted,  // a read or write was broken off before it was done
  other
};
error_class classify(sys_error code);

// The platform's own text for a system error code, with its line end, into
// buf (NUL-terminated). Returns false when the platform has no text for it.
bool system_message(sys_error code, char* buf, std::size_t size);

// ---------------------------------------------------------------- files

enum class access { read, read_write };
// What an open does when the file is missing: fail, or create it empty.
enum class creation { must_exist, create_if_missing };

// What a handle is connected to. other: a kind that matters to nobody here
// (a block device, ...); unknown: the system could not tell (the query
// failed; last_error says why), which is not the same as any kind.
enum class file_kind { disk, character, pipe, other, unknown };
file_kind file_type(handle h);

// Which file a handle reaches: the same file on the same device, however it
// was named, has the same identity. known is false when the system could
// not tell; such an identity is the same as none.
struct file_identity {
  std::uint64_t device;
  std::uint64_t file;
  bool known;
};
inline bool same_file(const file_identity& a, const file_identity& b) {
  return a.known && b.known && a.device == b.device && a.file == b.file;
}

// What an open learnt of the file it reached, where the open asks the
// system anyway: its kind (as file_type tells it) and its identity.
struct opened_file {
  file_kind kind;
  file_identity identity;
};

// Opens name (length bytes, NUL-terminated after them) with the given
// access and share mode "others may read", creating the file when it is
// missing only as `how` asks; the file is positioned at its start and
// nothing is truncated. A name with a NUL byte inside is refused as an
// invalid name. `device` says that name is a device name (already cut at its
// dot: "CON", "CONIN$", "NUL", "PRN", "COM1", ...), which the backend maps to its
// own device. Returns 0 and the handle with what the open learnt of the
// file it reached, or the system error code.
sys_error open_file(const char* name, std::size_t length, access acc, creation how, bool device,
                    handle* out, opened_file* reached);

// Whether the system has the devices named PRN, LPT1-LPT4, COM1-COM4, AUX,
// LINE and NUL, which every program there opens by those names (Windows).
// Elsewhere they are file names like any other: a table written to a
// serial line or a printer because of its name would surprise everyone.
bool has_named_devices();

// Opens (creating if missing) a file for appending text, for log files and
// the redirected error stream. Returns 0 and the handle, or the error code.
sys_error open_append(const char* name, handle* out);

// Where the writes to a handle go: at its position, or each at the end of
// the file whatever the position (POSIX O_APPEND; on Windows a handle that
// may append but not write, FILE_APPEND_DATA without FILE_WRITE_DATA).
// unknown: the system could not tell (last_error says why).
enum class write_mode { at_position, at_end, unknown };
write_mode write_mode_of(handle h);


// The platform's code for an open refused because another connection holds
// the file against it.
sys_error sharing_violation_error();

// The absolute form of name as the full-path service makes it: the current
// directory joined with a relative name, "." and ".." folded and repeated
// separators collapsed, without resolving links or requiring the file to
// exist. On POSIX a ".." after a symbolic link is kept with the link, since
// the system resolves it from the link's target: the path names the file
// that name names. Windows folds every ".." with the component before it.
// Writes at most size bytes including the NUL. Returns the length of the
// path (without NUL) when it fits, the size needed (including the NUL)
// when it does not, and 0 on failure.
std::size_t full_path(const char* name, char* buf, std::size_t size);

// Whether h is a console that delivers its input a line per read, as the
// user ends each line (a terminal in canonical mode, a console in line
// input mode).
bool is_line_console(handle h);

// Whether h is a terminal or console that a person reads, as opposed to a
// file, a pipe or a device.
bool is_terminal(handle h);

// One system read of at most n bytes. Returns false on failure (last_error
// holds the code); *got is the number of bytes delivered. A handle that its
// opener left non-blocking is waited on until it has data, as a blocking
// one would be.
bool read(handle h, void* buf, std::size_t n, std::size_t* got);

// One system write. Returns false on failure; *written is what the system
// reports written. A non-blocking handle is waited on until it takes bytes.
bool write(handle h, const void* buf, std::size_t n, std::size_t* written);

// Writes all n bytes, write after write. Returns false when a write fails
// or takes nothing; what went before it stays written.
bool write_all(handle h, const void* buf, std::size_t n);

// Moves the file position by offset bytes from the current position.
bool seek_relative(handle h, std::int64_t offset);

// Ends the file at its current position.
bool set_end_of_file(handle h);

bool close(handle h);

// Gives up the rest of this time slice (a zero-length sleep).
void yield();

// ---------------------------------------------------------------- command line

// The platform's own way to ask a program for its usage besides "--help"
// ("/?" on Windows), or nullptr where there is none.
const char* native_help_request();

// The usage's last line, with its line feed: where the manual is read on
// this platform once the program is installed.
const char* manual_location_line();

// ---------------------------------------------------------------- process

// Ends the process through the standard library's normal exit. Where exit
// statuses are narrower than 32 bits the parent sees the low bits.
[[noreturn]] void exit_process(std::uint32_t status);

// Ends the process at once, from any thread, without running exit-time work.
[[noreturn]] void exit_now(std::uint32_t status);

// Ends the process the way the standard library aborts: its text
// "abnormal program termination" between line ends on the error stream,
// the abort signal, exit status abort_status.
inline constexpr std::uint32_t abort_status = 3;
[[noreturn]] void abort_process();

// Asks for a break into an attached debugger; nothing when there is none.
void debug_break();

// Asks the system not to show its error dialog boxes.
void suppress_error_dialogs();

// Clears pending floating-point exception flags and sets round to nearest,
// double precision and every floating-point exception masked.
void setup_floating_point();

// Console control events: 0 control-C, 1 control-BREAK, 2 window close.
// Windows runs the handler on a thread of its own; POSIX runs it on the main
// thread, in a read or write that waits or at the next statement (which
// calls act_on_console_event). It returns false to decline, true when the
// run is already ending on this thread (the event changes nothing); else it
// ends the process. An event that the process inherited as ignored on POSIX
// stays ignored. On POSIX everything written after an event shares one
// bound of bound_ms: a call still waiting when it has run out ends the
// process with the event's number as status. Returns false when the handler
// could not be installed.
using console_handler = bool (*)(unsigned event);
bool install_console_handler(console_handler handler, long bound_ms);

// Runs the handler on this thread for a console event that has come. On
// POSIX each event is acted on once. On Windows, where
// the event thread acts on it as well, whichever of the two comes first
// ends the run.
void act_on_console_event();

// Processor exceptions, as system exception codes (named in
// platform/exception_codes.h). The handler runs on the faulting thread; it returns false
// to decline, and the exception then takes the system's default course.
using exception_handler = bool (*)(std::uint32_t code);
void install_exception_handler(exception_handler handler);

// Makes the file name, opened (created if missing) for appending, the
// process's error stream from now on: standard_handle(std_stream::error)
// and everything that writes to the error stream reach the file. Returns 0,
// or the system error code and the error stream is left as it was.
sys_error redirect_standard_error(const char* name);

// Raises a noncontinuable exception with the given code.
[[noreturn]] void raise_noncontinuable(std::uint32_t code);

// ---------------------------------------------------------------- stack walk

// One frame of a stack walk. The addresses are flat: on both platforms the
// addressing mode is flat and no address has a segment.
struct frame {
  std::uintptr_t pc;              // code address in the frame's routine
  std::uintptr_t return_address;  // where the routine returns (0: outermost frame)
  std::uintptr_t frame_address;   // the frame's base, as the platform's walk reports it
  std::uintptr_t stack_address;   // the stack pointer of the frame
  std::uintptr_t params[4];       // the four machine words above the return address (0: not read)
  char module[260];  // file name of the module holding pc ("" when unknown)
};

// Walks the stack outward from the current point, or from the context of
// the exception being handled. Fills at most max frames and returns their
// number, or -1 when the platform's stack walk is unavailable. The words
// above each return address (frame::params) are read only with_params, and
// read as 0 where the memory cannot be read; without, they are 0.
int walk_stack(frame* frames, int max, bool with_params);

// One register of a saved processor context; the name is static text.
struct context_register {
  const char* name;
  std::uintptr_t value;
};
inline constexpr int max_context_registers = 40;

// The saved processor context of the exception being handled: its general
// registers, instruction pointer, stack pointer and flags, in the order in
// which the platform's context record lists them. Returns their number (at
// most max), or 0 when no processor exception is being handled.
int exception_registers(context_register* registers, int max);

}  // namespace platform
