// Win32 backend of the file and handle services. Every function is the
// system service itself, called with the parameters the run-time relies on:
// files are opened with the share mode "others may read" (so a second
// connection to the same file, or another copy of the program holding it,
// meets a sharing violation), device names are handed to the system as they
// are, error codes are the system's own GetLastError values, and system texts
// come from the system's message table unchanged.
#include <windows.h>

#include <cstring>

#include "platform/platform.h"

namespace platform {
namespace {

HANDLE as_handle(handle h) { return reinterpret_cast<HANDLE>(h); }
handle from_handle(HANDLE h) { return reinterpret_cast<handle>(h); }

// The system takes 32-bit byte counts; a larger request is served in part,
// as one system call delivers it.
DWORD clamp_count(std::size_t n) {
  constexpr std::size_t most = 0x7FFFF000u;
  return static_cast<DWORD>(n < most ? n : most);
}

DWORD disposition_of(creation how) {
  return how == creation::create_if_missing ? OPEN_ALWAYS : OPEN_EXISTING;
}

constexpr DWORD standard_ids[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

// A file with the read-only attribute is never opened for writing. The
// system refuses that by itself; asking first keeps the refusal where the
// attribute is derived from permission bits that an administrator bypasses
// (an emulator run by root), so that the read-only fallback of the run-time
// takes place there too.
bool read_only_file(const char* name) {
  DWORD attributes = GetFileAttributesA(name);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

handle standard_handle(std_stream which) {
  HANDLE h = GetStdHandle(standard_ids[static_cast<int>(which)]);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return invalid_handle;
  return from_handle(h);
}

bool is_valid_handle(handle h) { return h != invalid_handle && h != 0; }

bool is_standard_stream(handle h, std_stream which) {
  return is_valid_handle(h) && from_handle(GetStdHandle(standard_ids[static_cast<int>(which)])) == h;
}

bool is_standard_handle(handle h) {
  if (!is_valid_handle(h)) return false;
  for (DWORD id : standard_ids)
    if (from_handle(GetStdHandle(id)) == h) return true;
  return false;
}

sys_error last_error() { return static_cast<sys_error>(GetLastError()); }
void set_last_error(sys_error code) { SetLastError(static_cast<DWORD>(code)); }

error_class classify(sys_error code) {
  switch (code) {
    case ERROR_SUCCESS: return error_class::none;
    case ERROR_FILE_NOT_FOUND: return error_class::file_not_found;
    case ERROR_PATH_NOT_FOUND: return error_class::path_not_found;
    case ERROR_TOO_MANY_OPEN_FILES: return error_class::too_many_open_files;
    case ERROR_ACCESS_DENIED: return error_class::access_denied;
    case ERROR_WRITE_PROTECT: return error_class::write_protected;
    case ERROR_INVALID_DRIVE: return error_class::no_such_volume;
    case ERROR_BAD_UNIT: return error_class::no_such_device;
    case ERROR_FILE_EXISTS: return error_class::file_exists;
    case ERROR_ALREADY_EXISTS: return error_class::already_exists;
    case ERROR_INVALID_NAME: return error_class::invalid_name;
    case ERROR_BAD_PATHNAME: return error_class::bad_path_name;
    case ERROR_FILENAME_EXCED_RANGE: return error_class::name_too_long;
    case ERROR_HANDLE_EOF: return error_class::end_of_file;
    case ERROR_BROKEN_PIPE: return error_class::broken_pipe;
    case ERROR_OPERATION_ABORTED: return error_class::interrupted;
    default: return error_class::other;
  }
}

// The text is the system's, its CR LF ending included. The error stream is
// a text stream that writes each line feed as CR LF, so the line reaches the
// console ending in CR CR LF: the bytes the original program wrote, since it
// too passed the system's text through a text stream. A text that comes
// without that ending (some message tables have none) gets it, so that
// every system-text line ends alike.
bool system_message(sys_error code, char* buf, std::size_t size) {
  if (size == 0) return false;
  constexpr DWORD room = 1024;
  char text[room + 2];  // and a line end after the longest text
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text,
                           room, nullptr);
  if (n == 0) return false;
  if (n < 2 || text[n - 2] != '\r' || text[n - 1] != '\n') {
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n')) --n;
    if (n == 0) return false;
    text[n++] = '\r';
    text[n++] = '\n';
  }
  if (n >= size) return false;
  std::memcpy(buf, text, n);
  buf[n] = '\0';
  return true;
}

sys_error open_file(const char* name, std::size_t length, access acc, creation how, bool device,
                    handle* out, opened_file* reached) {
  *out = invalid_handle;
  // The system would see only the part before the NUL and open another file.
  if (std::memchr(name, '\0', length) != nullptr) return ERROR_INVALID_NAME;
  const bool writing = acc == access::read_write;
  if (writing && !device && read_only_file(name)) return ERROR_ACCESS_DENIED;
  const DWORD desired = writing ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  // Device names (NUL, CONIN$, PRN, COM1, ...) are the system's own: they go
  // to CreateFileA as they are.
  HANDLE h = CreateFileA(name, desired, FILE_SHARE_READ, nullptr, disposition_of(how),
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return last_error();
  // An existing file opened with OPEN_ALWAYS leaves ERROR_ALREADY_EXISTS
  // behind; the open succeeded all the same.
  SetLastError(ERROR_SUCCESS);
  *out = from_handle(h);
  // The open tells nothing of the file: its identity and its kind are asked
  // here, the kind last, so that a kind the system cannot tell keeps its
  // error code for the caller.
  BY_HANDLE_FILE_INFORMATION info{};
  reached->identity = {0, 0, false};
  if (GetFileInformationByHandle(h, &info))
    reached->identity = {info.dwVolumeSerialNumber,
                         (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                         true};
  reached->kind = file_type(*out);
  return 0;
}

// Log files are shared with other writers; FILE_APPEND_DATA alone makes
// every write go to the end of the file, whoever wrote last.
sys_error open_append(const char* name, handle* out) {
  *out = invalid_handle;
  HANDLE h = CreateFileA(name, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return last_error();
  SetLastError(ERROR_SUCCESS);
  *out = from_handle(h);
  return 0;
}

// FILE_TYPE_UNKNOWN is both a kind of its own and the answer of a failed
// query; only the error code tells them apart.
file_kind file_type(handle h) {
  SetLastError(ERROR_SUCCESS);
  switch (GetFileType(as_handle(h))) {
    case FILE_TYPE_DISK: return file_kind::disk;
    case FILE_TYPE_CHAR: return file_kind::character;
    case FILE_TYPE_PIPE: return file_kind::pipe;
    case FILE_TYPE_UNKNOWN: return GetLastError() == ERROR_SUCCESS ? file_kind::other : file_kind::unknown;
    default: return file_kind::other;
  }
}

// The access that a handle was granted is told by the system's native file
// query (FileAccessInformation), which the Win32 layer does not pass on. A
// handle that may append but not write at a position sends every write to
// the end of the file.
write_mode write_mode_of(handle h) {
  struct io_status {
    union {
      LONG status;
      PVOID pointer;
    };
    ULONG_PTR information;
  };
  using query_fn = LONG(WINAPI*)(HANDLE, io_status*, PVOID, ULONG, int);
  using error_of_fn = ULONG(WINAPI*)(LONG);
  constexpr int file_access_information = 8;
  static const HMODULE native = GetModuleHandleA("ntdll.dll");
  static const auto query = reinterpret_cast<query_fn>(
      reinterpret_cast<void (*)()>(GetProcAddress(native, "NtQueryInformationFile")));
  static const auto error_of = reinterpret_cast<error_of_fn>(
      reinterpret_cast<void (*)()>(GetProcAddress(native, "RtlNtStatusToDosError")));
  if (query == nullptr || error_of == nullptr) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return write_mode::unknown;
  }
  io_status status{};
  ACCESS_MASK access = 0;
  const LONG result = query(as_handle(h), &status, &access, sizeof access, file_access_information);
  if (result < 0) {
    SetLastError(error_of(result));
    return write_mode::unknown;
  }
  const bool appends = (access & FILE_APPEND_DATA) != 0 && (access & FILE_WRITE_DATA) == 0;
  return appends ? write_mode::at_end : write_mode::at_position;
}

sys_error sharing_violation_error() { return ERROR_SHARING_VIOLATION; }

bool has_named_devices() { return true; }

std::size_t full_path(const char* name, char* buf, std::size_t size) {
  DWORD n = GetFullPathNameA(name, clamp_count(size), buf, nullptr);
  return static_cast<std::size_t>(n);
}

bool is_line_console(handle h) {
  DWORD mode = 0;
  return GetFileType(as_handle(h)) == FILE_TYPE_CHAR && GetConsoleMode(as_handle(h), &mode) &&
         (mode & ENABLE_LINE_INPUT) != 0;
}

bool is_terminal(handle h) {
  DWORD mode = 0;
  return GetFileType(as_handle(h)) == FILE_TYPE_CHAR && GetConsoleMode(as_handle(h), &mode);
}

bool read(handle h, void* buf, std::size_t n, std::size_t* got) {
  DWORD done = 0;
  BOOL ok = ReadFile(as_handle(h), buf, clamp_count(n), &done, nullptr);
  *got = done;
  return ok != FALSE;
}

bool write(handle h, const void* buf, std::size_t n, std::size_t* written) {
  DWORD done = 0;
  BOOL ok = WriteFile(as_handle(h), buf, clamp_count(n), &done, nullptr);
  *written = done;
  return ok != FALSE;
}

bool seek_relative(handle h, std::int64_t offset) {
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  return SetFilePointerEx(as_handle(h), distance, nullptr, FILE_CURRENT) != FALSE;
}

// A file that already ends at the position has nothing to cut and is left
// alone. That is also what lets a standard handle that an emulator made from
// a host file through: such handles refuse SetEndOfFile outright.
bool set_end_of_file(handle h) {
  LARGE_INTEGER zero{};
  LARGE_INTEGER position{};
  LARGE_INTEGER size{};
  if (SetFilePointerEx(as_handle(h), zero, &position, FILE_CURRENT) && GetFileSizeEx(as_handle(h), &size) &&
      position.QuadPart == size.QuadPart)
    return true;
  return SetEndOfFile(as_handle(h)) != FALSE;
}

bool close(handle h) { return CloseHandle(as_handle(h)) != FALSE; }

void yield() { Sleep(0); }

}  // namespace platform
