// The measuring launcher of the end-to-end benchmark. It runs two commands
// N times each, in turn (A B, B A, A B, ...), each with standard input from
// a file and standard output discarded, and prints the N wall times in
// seconds of the first on one line, those of the second on the next, and
// the largest peak resident memory in KiB of each on a third (wait4's
// rusage of each child). The runs are timed with nothing between them but
// the other program's run, so that the machine's changes of pace fall on
// both alike, which a script starting each run would not allow. A
// launcher this small keeps the peak clean too: a child's peak counts the
// memory of the process it was started from until its exec, which for a
// script interpreter holding the generated tables would swamp the figure;
// it keeps to the C library for that. Each side names the file it writes,
// removed before each of its runs, or "-" to leave it for the next run.
// Usage: relerr_launch N FILE-A STDIN-A COMMAND-A... -- FILE-B STDIN-B COMMAND-B...
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct side {
  const char* remove;  // removed before each run; null to keep
  const char* input;
  char** command;      // null-terminated
};

// One run: its wall time and peak; the exit status as a shell gives it.
int run_once(const side& s, double* seconds, long* peak) {
  if (s.remove && unlink(s.remove) != 0 && errno != ENOENT) {
    std::perror(s.remove);
    return 2;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, s.input, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const double start = now();
  pid_t pid;
  const int failed = posix_spawn(&pid, s.command[0], &actions, nullptr, s.command, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    std::fprintf(stderr, "%s: %s\n", s.command[0], std::strerror(failed));
    return 2;
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return 2;
  *seconds = now() - start;
  *peak = usage.ru_maxrss;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int usage() {
  std::fprintf(stderr, "usage: relerr_launch N FILE-A STDIN-A COMMAND-A... -- FILE-B STDIN-B COMMAND-B...\n");
  return 2;
}

int pair(int argc, char** argv) {
  if (argc < 2) return usage();
  const long n = std::strtol(argv[1], nullptr, 10);
  int split = 2;
  while (split < argc && std::strcmp(argv[split], "--") != 0) ++split;
  if (n < 1 || split - 2 < 3 || argc - split - 1 < 3) return usage();
  argv[split] = nullptr;  // ends the first command
  auto kept = [](const char* f) { return std::strcmp(f, "-") == 0 ? nullptr : f; };
  const side sides[2] = {{kept(argv[2]), argv[3], argv + 4},
                         {kept(argv[split + 1]), argv[split + 2], argv + split + 3}};
  double* times[2] = {static_cast<double*>(std::calloc(n, sizeof(double))),
                      static_cast<double*>(std::calloc(n, sizeof(double)))};
  if (!times[0] || !times[1]) return 2;
  long largest[2] = {0, 0};
  for (long i = 0; i < n; ++i) {
    for (int k = 0; k < 2; ++k) {
      const int which = (i % 2 == 0) ? k : 1 - k;
      double seconds = 0;
      long peak = 0;
      if (const int status = run_once(sides[which], &seconds, &peak); status != 0) return status;
      times[which][i] = seconds;
      if (peak > largest[which]) largest[which] = peak;
    }
  }
  for (const double* t : times) {
    for (long i = 0; i < n; ++i) std::printf(i ? " %.6f" : "%.6f", t[i]);
    std::printf("\n");
  }
  std::printf("%ld %ld\n", largest[0], largest[1]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return pair(argc, argv); }
