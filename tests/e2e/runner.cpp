// The end-to-end runner's process handling: fork and exec of the program
// command with pipes or a file for standard input, pipes for standard output
// and the error stream, streams closed on request, a pseudo-terminal for the
// cases that depend on a console, and a time limit.
#include "e2e/runner.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <dirent.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#if defined(__linux__)
#include <sys/syscall.h>
#endif
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace e2e {
namespace {

using clock_type = std::chrono::steady_clock;

void child_environment(const run_options& o) {
  for (const auto& name : o.unset) unsetenv(name.c_str());
  for (const auto& [k, v] : o.env) setenv(k.c_str(), v.c_str(), 1);
  if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0) _exit(127);
}

[[noreturn]] void exec_program(const run_options& o) {
  std::vector<std::string> cmd = program_command();
  cmd.insert(cmd.end(), o.args.begin(), o.args.end());
  std::vector<char*> argv;
  for (auto& w : cmd) argv.push_back(w.data());
  argv.push_back(nullptr);
  if (o.alarm_s > 0) alarm(o.alarm_s);
  execvp(argv[0], argv.data());
  _exit(127);
}

// Whether the thread tid of process pid blocks sig (its SigBlk mask).
bool thread_blocks(pid_t pid, long tid, int sig) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigBlk:", 0) != 0) continue;
    const unsigned long long mask = std::strtoull(line.c_str() + 7, nullptr, 16);
    return (mask >> (sig - 1)) & 1u;
  }
  return true;
}

// Sends sig to a thread of the process other than its first one that does
// not block it (a sanitizer's own threads block every signal).
void signal_other_thread(pid_t pid, int sig) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = opendir(tasks.c_str());
  if (d == nullptr) return;
  while (dirent* e = readdir(d)) {
    const long tid = std::strtol(e->d_name, nullptr, 10);
    if (tid > 0 && tid != pid && !thread_blocks(pid, tid, sig)) {
#if defined(SYS_tgkill)
      syscall(SYS_tgkill, pid, tid, sig);
#else
      kill(static_cast<pid_t>(pid), sig);  // no per-thread signal from outside here
#endif
      break;
    }
  }
  closedir(d);
}

// Waits for the child to end, killing it at the deadline, and takes its
// status; `meanwhile` runs between two looks and waits a little itself.
template <typename Meanwhile>
void reap_by_deadline(pid_t pid, run_result& r, clock_type::time_point deadline, Meanwhile meanwhile) {
  int st = 0;
  while (waitpid(pid, &st, WNOHANG) != pid) {
    if (clock_type::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &st, 0);
      r.timed_out = true;
      break;
    }
    meanwhile();
  }
  if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
  if (WIFSIGNALED(st)) r.signal = WTERMSIG(st);
}

// Reads the given descriptors until all are at end of file or the deadline.
void drain(std::vector<std::pair<int, std::string*>> fds, clock_type::time_point deadline,
           pid_t pid, run_result& r) {
  char buf[65536];
  while (!fds.empty()) {
    std::vector<pollfd> p;
    for (auto& f : fds) p.push_back({f.first, POLLIN, 0});
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count());
    if (left <= 0) {
      kill(pid, SIGKILL);
      r.timed_out = true;
      break;
    }
    if (poll(p.data(), p.size(), left) < 0 && errno != EINTR) break;
    for (std::size_t i = p.size(); i-- > 0;) {
      if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(p[i].fd, buf, sizeof buf);
      if (n > 0) {
        fds[i].second->append(buf, static_cast<std::size_t>(n));
      } else {
        ::close(p[i].fd);
        fds.erase(fds.begin() + static_cast<long>(i));
      }
    }
  }
  for (auto& f : fds) ::close(f.first);
}

// The directories made for the tests of this process, removed when it ends
// (a run of the suite makes about a hundred megabytes of them) unless
// RELERR_KEEP_TEST_TMP is set, for looking at what a test left.
class temp_dirs {
 public:
  void add(std::string dir) { dirs_.push_back(std::move(dir)); }
  ~temp_dirs() {
    const char* keep = std::getenv("RELERR_KEEP_TEST_TMP");
    if (keep && *keep) return;
    for (const auto& d : dirs_) remove_tree(d);
  }

 private:
  // Tests take permissions away from files and directories; the owner gets
  // them back first, so that the tree can be walked and emptied.
  static void remove_tree(const std::filesystem::path& p) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(p, ec))) {
      fs::permissions(p, fs::perms::owner_all, fs::perm_options::add, ec);
      for (const auto& entry : fs::directory_iterator(p, ec)) remove_tree(entry.path());
    }
    fs::remove(p, ec);
  }
  std::vector<std::string> dirs_;
};
temp_dirs made_dirs;

}  // namespace

// The words of a command line as a POSIX shell splits it, without its
// expansions: blanks and tabs separate words; a backslash takes the next
// character as it is; single quotes keep everything up to the next one;
// double quotes keep everything up to the next one but let a backslash
// take a following ", \, $ or `. So a program in a directory with a blank
// is named '/my data/relerr' or /my\ data/relerr, as in a shell.
std::vector<std::string> split_command_line(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
      continue;
    }
    in_word = true;
    if (c == '\\' && i + 1 < line.size()) {
      word += line[++i];
    } else if (c == '\'') {
      const std::size_t end = line.find('\'', i + 1);
      const std::size_t stop = end == std::string::npos ? line.size() : end;
      word.append(line, i + 1, stop - i - 1);
      i = stop;
    } else if (c == '"') {
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && std::strchr("\"\\$`", line[i + 1]) != nullptr) ++i;
        word += line[i];
      }
    } else {
      word += c;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

std::vector<std::string> program_command() {
  const char* env = std::getenv("RELERR_PROGRAM");
  // The program built here is one word, whatever its path holds.
  if (env == nullptr || *env == '\0') return {RELERR_DEFAULT_PROGRAM};
  return split_command_line(env);
}

bool program_is_windows() {
  for (const auto& w : program_command())
    if (w.size() > 4 && w.compare(w.size() - 4, 4, ".exe") == 0) return true;
  return false;
}

std::string source_dir() { return RELERR_SOURCE_DIR; }

bool program_is_emulated() {
  const std::vector<std::string> cmd = program_command();
  return cmd.size() > 1 && std::filesystem::path(cmd.front()).filename().string().rfind("qemu-", 0) == 0;
}

// An ELF program without an interpreter is linked statically: no loader
// runs in it, so a preloaded library never reaches it. Anything else (no
// ELF file, a script) is taken as dynamic. The program is the last word of
// the command, after an emulator and its options; its fields are read in
// the byte order that the file declares, not the one of this processor.
bool program_is_static() {
  const std::vector<std::string> cmd = program_command();
  if (cmd.empty()) return false;
  const std::string image = read_file(cmd.back());
  const bool big_endian = image.size() > 5 && image[5] == 2;
  const auto field = [&image, big_endian](std::size_t at, std::size_t size) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < size && at + size <= image.size(); ++i) {
      const auto byte = static_cast<unsigned char>(image[at + (big_endian ? i : size - 1 - i)]);
      v = (v << 8) | byte;
    }
    return v;
  };
  if (image.size() < 0x34 || image.compare(0, 4, "\x7f" "ELF") != 0) return false;
  const bool wide = image[4] == 2;
  const std::uint64_t phoff = wide ? field(0x20, 8) : field(0x1C, 4);
  const std::uint64_t phentsize = wide ? field(0x36, 2) : field(0x2A, 2);
  const std::uint64_t phnum = wide ? field(0x38, 2) : field(0x2C, 2);
  constexpr std::uint64_t interpreter = 3;
  for (std::uint64_t i = 0; i < phnum; ++i)
    if (field(phoff + i * phentsize, 4) == interpreter) return false;
  return true;
}

std::string make_temp_dir() {
  const char* base = std::getenv("RELERR_TEST_TMP");
  if (!base || !*base) base = std::getenv("TMPDIR");
  std::string root = base && *base ? base : "/tmp";
  mkdir(root.c_str(), 0777);
  std::string tmpl = root + "/relerr-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) return root;
  made_dirs.add(buf.data());
  return buf.data();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool file_exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool preload_host_behaviours(run_options& o, const std::string& words) {
#ifdef RELERR_TEST_PRELOAD_LIBRARY
  if (program_is_windows() || program_is_static()) return false;
#ifndef RELERR_PRELOAD_IN_PROCESS
  // The behaviours made inside the process with the allocator and the
  // processor's state.
  for (const char* in_process : {"flush_to_zero", "fault_at_size", "break_in_stop", "stack_overflow"})
    if (words.find(in_process) != std::string::npos) return false;
#endif
  // The loader splits LD_PRELOAD at blanks and colons and has no way to
  // quote one: the library is named by its file name alone, which holds
  // neither, and found in its directory through the library path, which
  // the loader splits at colons only.
  const std::string library = RELERR_TEST_PRELOAD_LIBRARY;
  const std::size_t slash = library.find_last_of('/');
  const std::string name = library.substr(slash + 1);
  const std::string directory = library.substr(0, slash == std::string::npos ? 0 : slash);
  if (program_is_emulated()) {
    // Under a user-mode emulator the library is the emulated program's: the
    // emulator hands it to the program's loader, and its own loader, which
    // could not load it, never sees it.
    o.env.push_back({"QEMU_SET_ENV", "LD_PRELOAD=" + name + ",LD_LIBRARY_PATH=" + directory});
  } else {
    const char* path = std::getenv("LD_LIBRARY_PATH");
    o.env.push_back({"LD_PRELOAD", name});
    o.env.push_back({"LD_LIBRARY_PATH", directory + (path && *path ? std::string(":") + path : std::string())});
  }
  o.env.push_back({"RELERR_TEST_PRELOAD", words});
  // A sanitizer run-time would insist on coming first.
  const char* asan = std::getenv("ASAN_OPTIONS");
  o.env.push_back({"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"});
  return true;
#else
  (void)o;
  (void)words;
  return false;
#endif
}

run_result run_program(const run_options& o) {
  run_result r;
  int in[2], out[2], err[2];
  if (pipe(in) || pipe(out) || pipe(err)) return r;
  std::string input_file;
  if (o.input_from_file) {
    input_file = make_temp_dir() + "/stdin";
    write_file(input_file, o.input);
  }
  auto deadline = clock_type::now() + std::chrono::milliseconds(o.timeout_ms);
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    if (o.input_from_file) {
      int fd = open(input_file.c_str(), O_RDONLY);
      dup2(fd, 0);
      ::close(fd);
    } else {
      dup2(in[0], 0);
    }
    if (!o.stdout_file.empty()) {
      int fd = open(o.stdout_file.c_str(),
                    O_WRONLY | O_CREAT | (o.stdout_append ? O_APPEND : O_TRUNC), 0666);
      dup2(fd, 1);
      ::close(fd);
    } else {
      dup2(out[1], 1);
    }
    dup2(o.error_stream_with_output ? 1 : err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    if (o.close_stdin) ::close(0);
    if (o.close_stdout) ::close(1);
    if (o.close_stderr) ::close(2);
    if (o.nonblocking)
      for (int fd : {0, 1}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    child_environment(o);
    exec_program(o);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // The whole input at once; a program that stops reading early gets no
  // more, and that is no failure of the runner.
  signal(SIGPIPE, SIG_IGN);
  std::size_t done = 0;
  while (done < o.input.size() && !o.input_from_file) {
    std::size_t piece = o.input.size() - done;
    if (o.input_chunk > 0 && piece > o.input_chunk) piece = o.input_chunk;
    ssize_t n = ::write(in[1], o.input.data() + done, piece);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
    if (o.input_pause_ms > 0) usleep(static_cast<useconds_t>(o.input_pause_ms) * 1000);
  }
  ::close(in[1]);
  if (o.read_output_after_ms > 0) {
    const auto half = static_cast<useconds_t>(o.read_output_after_ms) * 500;
    usleep(half);
    if (o.signal_in_pause != 0) kill(pid, o.signal_in_pause);
    usleep(half);
  }
  drain({{out[0], &r.out}, {err[0], &r.err}}, deadline, pid, r);
  reap_by_deadline(pid, r, deadline, [] { usleep(1000); });
  return r;
}

namespace {

// A new pseudo-terminal by the POSIX calls alone; the name of its terminal
// side in *slave_name. -1 when the system gives none.
int open_pseudo_terminal(std::string* slave_name) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) return -1;
  const char* name = nullptr;
  if (grantpt(master) != 0 || unlockpt(master) != 0 || (name = ptsname(master)) == nullptr) {
    ::close(master);
    return -1;
  }
  *slave_name = name;
  return master;
}

// In the child: a session of its own whose controlling terminal is the
// terminal side, as standard input, output and error. Linux makes the first
// terminal that a session leader opens its controlling one; the BSDs and
// macOS want it asked for.
void attach_terminal(const std::string& slave_name, int master) {
  if (setsid() < 0) _exit(126);
  int slave = ::open(slave_name.c_str(), O_RDWR);
  if (slave < 0) _exit(126);
#if defined(TIOCSCTTY)
  ioctl(slave, TIOCSCTTY, 0);
#endif
  ::close(master);
  for (int fd = 0; fd <= 2; ++fd) dup2(slave, fd);
  if (slave > 2) ::close(slave);
}

}  // namespace

run_result run_on_terminal(const run_options& o, const std::vector<tty_step>& steps) {
  run_result r;
  std::string slave_name;
  int master = open_pseudo_terminal(&slave_name);
  if (master < 0) return r;
  int err[2];
  if (pipe(err)) {
    ::close(master);
    return r;
  }
  auto deadline = clock_type::now() + std::chrono::milliseconds(o.timeout_ms);
  pid_t pid = fork();
  if (pid < 0) {
    ::close(master);
    ::close(err[0]);
    ::close(err[1]);
    return r;
  }
  if (pid == 0) {
    attach_terminal(slave_name, master);
    // The terminal passes output bytes as the program writes them, so that
    // they compare with those of a pipe.
    termios t{};
    if (tcgetattr(0, &t) == 0) {
      if (o.raw_terminal) cfmakeraw(&t);
      t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
      tcsetattr(0, TCSANOW, &t);
    }
    if (!o.error_stream_with_output) dup2(err[1], 2);
    ::close(err[0]);
    ::close(err[1]);
    if (!o.stdout_file.empty()) {
      int fd = open(o.stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      dup2(fd, 1);
      ::close(fd);
    }
    child_environment(o);
    exec_program(o);
  }
  ::close(err[1]);
  fcntl(master, F_SETFL, O_NONBLOCK);
  fcntl(err[0], F_SETFL, O_NONBLOCK);
  char buf[4096];
  bool reading = true;
  auto pump = [&](int wait_ms) {
    if (!reading) {
      usleep(static_cast<useconds_t>(wait_ms) * 1000);
      return;
    }
    pollfd p[2] = {{master, POLLIN, 0}, {err[0], POLLIN, 0}};
    // The error pipe has no writer when the error stream is the terminal.
    if (poll(p, o.error_stream_with_output ? 1 : 2, wait_ms) <= 0) return;
    ssize_t n;
    while (master >= 0 && (n = ::read(master, buf, sizeof buf)) > 0)
      r.out.append(buf, static_cast<std::size_t>(n));
    while ((n = ::read(err[0], buf, sizeof buf)) > 0) r.err.append(buf, static_cast<std::size_t>(n));
  };
  // A program that has ended shows nothing more: waiting for its output
  // then stops at once instead of at the deadline (the ended child is left
  // to be reaped below).
  const auto ended = [pid] {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
  };
  for (const auto& s : steps) {
    while (!s.wait_for.empty() && r.out.find(s.wait_for) == std::string::npos &&
           clock_type::now() < deadline && !ended())
      pump(20);
    // Give the program time to reach its read after the prompt appeared.
    for (int i = 0; i < 10; ++i) pump(10);
    if (s.signal) kill(pid, s.signal);
    if (s.thread_signal) signal_other_thread(pid, s.thread_signal);
    if (!s.send.empty() && ::write(master, s.send.data(), s.send.size()) < 0) break;
    if (s.stop_reading) reading = false;
    if (s.act) s.act(pid);
    if (s.hang_up) {
      ::close(master);
      master = -1;
    }
  }
  reap_by_deadline(pid, r, deadline, [&] { pump(10); });
  pump(0);
  for (int i = 0; i < 5; ++i) pump(5);
  if (master >= 0) ::close(master);
  ::close(err[0]);
  return r;
}

}  // namespace e2e
