// POSIX backend of the file and handle services. It gives what Windows
// gives where users rely on it: the share mode "others may read"
// (a file that one connection holds cannot be opened again for writing, by
// this process or another copy of the program, however it is named), the
// read-only attribute of a file without any write permission bit (read-only
// for root too), directories refused as access denied, the platform's
// invalid-name and sharing-violation errors, and the console device names
// (the terminal). The other device names of Windows are ordinary files
// here, so none of them reaches this layer as a device.
// Files this layer opens never take over a closed standard descriptor. A
// FIFO that must already exist is opened for reading only, so that its
// reader sees the end of the data when the writer closes it. A descriptor
// that its opener left non-blocking is waited on with poll where a blocking
// one would wait in the call.
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <string_view>
#include <strings.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/device_spellings.h"
#include "platform/platform.h"
#include "platform/posix/per_system.h"
#include "platform/posix/internal.h"

namespace platform {

using namespace posix_detail;

namespace {

namespace dn = platform::device_name;

// The file that a console device name opens: the process's terminal. Null
// for any other name.
const char* device_file(const char* name) {
  for (std::string_view console : {dn::console, dn::console_input, dn::console_output})
    if (strcasecmp(console.data(), name) == 0) return "/dev/tty";
  return nullptr;
}

// Errors of Windows that POSIX has no errno for. They lie far
// above every errno value.
constexpr sys_error sharing_violation_code = 0x20000020u;
constexpr sys_error invalid_name_code = 0x2000007Bu;

int dup_above_standard(int fd) {
  if (fd < 0 || fd > 2) return fd;
  // A closed standard stream must stay closed: a data file that took its
  // descriptor would receive what is meant for the console.
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  int saved = errno;
  ::close(fd);
  errno = saved;
  return moved;
}

// Whether a ".." after the first w bytes of path (a folded absolute path)
// must stay: the last component there is a symbolic link or a ".." kept
// before. The byte at w is behind what the fold has read and may be lent
// to the terminator.
bool keeps_parent_step(char* path, std::size_t w) {
  if (w == 0) return false;
  if (w >= 3 && path[w - 1] == '.' && path[w - 2] == '.' && path[w - 3] == '/') return true;
  path[w] = '\0';
  struct stat st {};
  return lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

// The kind of file that a status describes, as file_type tells it.
file_kind kind_of(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return file_kind::disk;
  if (S_ISCHR(st.st_mode)) return file_kind::character;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return file_kind::pipe;
  return file_kind::other;
}

int descriptor_of(std_stream which) {
  return which == std_stream::input ? 0 : which == std_stream::output ? 1 : 2;
}

// What a standard descriptor was found to be (standard_handle): not yet
// learnt, closed, or the file_kind of what it reaches.
constexpr int standard_not_learnt = -1;
constexpr int standard_closed = -2;
std::atomic<int> standard_kinds[3] = {standard_not_learnt, standard_not_learnt, standard_not_learnt};

int learnt_standard_kind(int fd) {
  int k = standard_kinds[fd].load(std::memory_order_relaxed);
  if (k != standard_not_learnt) return k;
  struct stat st {};
  if (fstat(fd, &st) == 0) k = static_cast<int>(kind_of(st));
  else if (errno == EBADF) k = standard_closed;
  else return static_cast<int>(file_kind::unknown);
  standard_kinds[fd].store(k, std::memory_order_relaxed);
  return k;
}

bool waited_until_ready(waiting_call call, int fd, short events);
bool made_again(waiting_call call, int fd, short ready_events);

// The one rule of a system call that may wait (a read, a write, an open
// that waits for a FIFO's other end): a console event is acted on around
// each try (signals.cpp); a try that a signal interrupted before it moved
// anything is made again, since the interruption is no failure of the file,
// unless the bound after an event has run out; and a descriptor left
// non-blocking by whoever opened it (a parent shell or tool may leave
// standard input or output so), which answers "try again" where a blocking
// one would wait, is waited on in poll until it is ready for ready_events
// (0: never), then tried again, so that it reads and writes as a blocking
// one. The call's own result otherwise, with errno as it left it. Made in
// line: it stands around every record written.
template <typename Call>
[[gnu::always_inline]] inline auto made_until_done(waiting_call call, int fd, short ready_events, Call make)
    -> decltype(make()) {
  for (;;) {
    before_waiting_call(call);
    const auto r = make();
    after_waiting_call();
    if (r >= 0 || !made_again(call, fd, ready_events)) return r;
  }
}

// Whether a try that failed is made again, by the rule above.
[[gnu::noinline]] bool made_again(waiting_call call, int fd, short ready_events) {
  if (errno == EINTR) {
    go_on_after_interruption();
    return true;
  }
  return ready_events != 0 && waited_until_ready(call, fd, ready_events);
}

bool waited_until_ready(waiting_call call, int fd, short events) {
  if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
  const int saved = errno;
  pollfd p{fd, events, 0};
  if (made_until_done(call, fd, 0, [&] { return poll(&p, 1, -1); }) < 0) {
    errno = saved;
    return false;
  }
  return true;
}

}  // namespace

void posix_detail::standard_descriptor_replaced(int fd) {
  standard_kinds[fd].store(standard_not_learnt, std::memory_order_relaxed);
}

// A standard descriptor is learnt once, at its first use, by one status
// query: closed (the query finds no descriptor) or open, and of which kind.
// The answer holds for the run: no file of the run-time's own ever takes a
// standard descriptor (dup_above_standard), none is closed here, and the
// one the run replaces (the error stream sent to FORT0) is learnt anew
// (standard_descriptor_replaced). Atomic,
// since the error stream asks from a fault handler too; an answer the
// system could not give (kind unknown) is not kept, so that the next ask
// sets the error again.
handle standard_handle(std_stream which) {
  const int fd = descriptor_of(which);
  return learnt_standard_kind(fd) == standard_closed ? invalid_handle : fd;
}

// No file of the run-time's own is ever given a standard descriptor
// (dup_above_standard), so the number alone tells.
bool is_standard_stream(handle h, std_stream which) { return h == descriptor_of(which); }

bool is_standard_handle(handle h) { return h >= 0 && h <= 2; }
bool is_valid_handle(handle h) { return h >= 0; }

sys_error last_error() { return static_cast<sys_error>(errno); }
void set_last_error(sys_error code) { errno = static_cast<int>(code); }

error_class classify(sys_error code) {
  if (code == 0) return error_class::none;
  if (code == invalid_name_code) return error_class::invalid_name;
  switch (static_cast<int>(code)) {
    case ENOENT: return error_class::file_not_found;
    case ENOTDIR: return error_class::path_not_found;
    case EMFILE:
    case ENFILE: return error_class::too_many_open_files;
    case EACCES:
    case EPERM:
    case EISDIR: return error_class::access_denied;
    case EROFS: return error_class::write_protected;
    case ENXIO:
    case ENODEV: return error_class::no_such_device;
    case EEXIST: return error_class::file_exists;
    case ENAMETOOLONG: return error_class::name_too_long;
    case EPIPE: return error_class::broken_pipe;
    case EINTR: return error_class::interrupted;
    default: return error_class::other;
  }
}

// The errors that this layer emulates carry the text that Windows gives
// them; the others have the C library's. Every text ends in CR LF as the
// texts of Windows do, so that each line reaches the error
// stream ending as it did there.
struct emulated_text {
  sys_error code;
  const char* text;
};
constexpr emulated_text emulated_texts[] = {
    {sharing_violation_code,
     "The process cannot access the file because it is being used by another process."},
    {invalid_name_code, "The filename, directory name, or volume label syntax is incorrect."},
};

bool system_message(sys_error code, char* buf, std::size_t size) {
  const char* text = nullptr;
  constexpr char line_end[] = "\r\n";
  for (const auto& e : emulated_texts)
    if (e.code == code) text = e.text;
  char local[256];
  if (!text) {
    if (code > 4095) return false;
    text = errno_text(static_cast<int>(code), local, sizeof local);
    if (!text) return false;
  }
  std::size_t n = std::strlen(text);
  constexpr std::size_t m = sizeof line_end - 1;
  if (size < n + m + 1) return false;
  std::memcpy(buf, text, n);
  std::memcpy(buf + n, line_end, m + 1);
  return true;
}

sys_error open_file(const char* name, std::size_t length, access acc, creation how, bool device,
                    handle* out, opened_file* reached) {
  *out = invalid_handle;
  if (std::memchr(name, '\0', length) != nullptr) return invalid_name_code;
  const char* path = name;
  if (device) {
    path = device_file(name);
    if (!path) return static_cast<sys_error>(ENODEV);
  }
  bool writing = acc == access::read_write;
  struct stat st {};
  if (!device && ::stat(path, &st) == 0) {
    // Directories are refused as access denied, for reading too.
    if (S_ISDIR(st.st_mode)) return static_cast<sys_error>(EISDIR);
    // A regular file without any write permission bit carries the read-only
    // attribute: no user, root included, opens it for writing.
    if (writing && S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
      return static_cast<sys_error>(EACCES);
  }
  // A FIFO opened for reading and writing would hold a write end of its
  // own, and its reads would never see the end of the data once the writer
  // is done; one that must exist already is a file to be read, and is
  // opened for reading only.
  const bool fifo_to_read = !device && S_ISFIFO(st.st_mode) && how == creation::must_exist;
  int flags = (writing && !fifo_to_read ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY;
  if (!device && how == creation::create_if_missing) flags |= O_CREAT;
  // An open of a FIFO waits for the other end.
  int fd = made_until_done(waiting_call::open, -1, 0, [&] { return ::open(path, flags, 0666); });
  if (fd < 0) return last_error();
  fd = dup_above_standard(fd);
  if (fd < 0) return last_error();
  // What the open reached decides the share lock: a file whose kind cannot
  // be learnt is not connected, since it would be held by nobody.
  if (fstat(fd, &st) != 0) {
    sys_error e = last_error();
    ::close(fd);
    return e;
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return static_cast<sys_error>(EISDIR);
  }
  if (S_ISREG(st.st_mode) && !take_share_lock(fd, writing)) {
    ::close(fd);
    return sharing_violation_code;
  }
  *out = fd;
  reached->kind = kind_of(st);
  reached->identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                       true};
  return 0;
}

sys_error open_append(const char* name, handle* out) {
  *out = invalid_handle;
  // A file that cannot be opened at once (a FIFO that nobody reads) is one
  // that cannot be opened; once open, it is written as a blocking one.
  int fd = ::open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) return last_error();
  if (fcntl(fd, F_SETFL, O_APPEND) != 0) {
    const sys_error e = last_error();
    ::close(fd);
    return e;
  }
  fd = dup_above_standard(fd);
  if (fd < 0) return last_error();
  *out = fd;
  return 0;
}

file_kind file_type(handle h) {
  if (is_standard_handle(h)) {
    const int k = learnt_standard_kind(static_cast<int>(h));
    if (k == standard_closed) {
      errno = EBADF;
      return file_kind::unknown;
    }
    return static_cast<file_kind>(k);
  }
  struct stat st {};
  if (fstat(static_cast<int>(h), &st) != 0) return file_kind::unknown;
  return kind_of(st);
}

write_mode write_mode_of(handle h) {
  const int flags = fcntl(static_cast<int>(h), F_GETFL);
  if (flags == -1) return write_mode::unknown;
  return (flags & O_APPEND) != 0 ? write_mode::at_end : write_mode::at_position;
}

sys_error sharing_violation_error() { return sharing_violation_code; }

bool has_named_devices() { return false; }

std::size_t full_path(const char* name, char* buf, std::size_t size) {
  if (name[0] == '\0') return 0;
  // Joined and folded in a work area of its own; PATH_MAX bounds what any
  // current directory can be.
  char work[PATH_MAX * 2 + 2];
  std::size_t len = 0;
  if (name[0] != '/') {
    if (!getcwd(work, PATH_MAX)) return 0;
    len = std::strlen(work);
    work[len++] = '/';
  }
  std::size_t nlen = std::strlen(name);
  if (len + nlen + 1 > sizeof work) return 0;
  std::memcpy(work + len, name, nlen + 1);
  len += nlen;
  bool trailing = work[len - 1] == '/';

  // Fold ".", ".." and repeated separators component by component, in place:
  // the output never runs ahead of the input. The system resolves ".." after
  // a symbolic link from the link's target, not by dropping the link, so
  // such a ".." is kept (and so is every ".." after a kept one): the path
  // names the file that the typed name names.
  std::size_t w = 0;  // written length; the result always starts with '/'
  std::size_t r = 0;
  while (r < len) {
    while (r < len && work[r] == '/') ++r;
    std::size_t start = r;
    while (r < len && work[r] != '/') ++r;
    std::size_t n = r - start;
    if (n == 0) break;
    if (n == 1 && work[start] == '.') continue;
    if (n == 2 && work[start] == '.' && work[start + 1] == '.' && !keeps_parent_step(work, w)) {
      while (w > 0 && work[w - 1] != '/') --w;
      if (w > 0) --w;
      continue;
    }
    work[w++] = '/';
    std::memmove(work + w, work + start, n);
    w += n;
  }
  if (w == 0 || (trailing && work[w - 1] != '/')) work[w++] = '/';
  if (w + 1 > size) return w + 1;
  std::memcpy(buf, work, w);
  buf[w] = '\0';
  return w;
}

bool is_line_console(handle h) {
  termios t{};
  return tcgetattr(static_cast<int>(h), &t) == 0 && (t.c_lflag & ICANON) != 0;
}

bool is_terminal(handle h) { return h >= 0 && isatty(static_cast<int>(h)) == 1; }

// A read or write that finds its terminal hung up is the window closing,
// not a failure of the file (signals.cpp).
bool read(handle h, void* buf, std::size_t n, std::size_t* got) {
  *got = 0;
  const int fd = static_cast<int>(h);
  const ssize_t r = made_until_done(waiting_call::read, fd, POLLIN, [&] { return ::read(fd, buf, n); });
  // No data at all from a terminal that has hung up, too.
  if (r <= 0 && n > 0) notice_terminal_hang_up(fd);
  if (r < 0) return false;
  *got = static_cast<std::size_t>(r);
  return true;
}

bool write(handle h, const void* buf, std::size_t n, std::size_t* written) {
  *written = 0;
  const int fd = static_cast<int>(h);
  const ssize_t r = made_until_done(waiting_call::write, fd, POLLOUT, [&] { return ::write(fd, buf, n); });
  if (r < 0) notice_terminal_hang_up(fd);
  if (r < 0) return false;
  *written = static_cast<std::size_t>(r);
  return true;
}

bool seek_relative(handle h, std::int64_t offset) {
  return lseek(static_cast<int>(h), static_cast<off_t>(offset), SEEK_CUR) != static_cast<off_t>(-1);
}

// A file that already ends at the position (a new file, before its first
// record) is left alone: cutting it would change nothing of its data, but
// ext4 takes a cut to length 0 for a file about to be rewritten and, at its
// close, forces its blocks out to the disk at once (auto_da_alloc), which
// costs a short run more than all of its own work. The status comes first:
// a disk file without any byte has nothing to cut at any position (the
// record written there fills the gap before it as a cut would), so only a
// file with bytes asks for the position.
bool set_end_of_file(handle h) {
  const int fd = static_cast<int>(h);
  struct stat st {};
  const bool disk = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (disk && st.st_size == 0) return true;
  off_t pos = lseek(fd, 0, SEEK_CUR);
  if (pos == static_cast<off_t>(-1)) return false;
  if (disk && st.st_size == pos) return true;
  return ftruncate(fd, pos) == 0;
}

// The descriptor is released even when a signal interrupts the close, so
// that counts as closed; trying again could close a descriptor that another
// open has just been given.
bool close(handle h) { return ::close(static_cast<int>(h)) == 0 || errno == EINTR; }

void yield() { sched_yield(); }

}  // namespace platform
