// The measuring launcher of the end-to-end benchmark: runs one command with
// standard input from a file and standard output discarded, and prints its
// wall time in seconds and its peak resident memory in KiB (wait4's rusage of
// that one child). A launcher this small keeps the measurement clean: a
// child's peak counts the memory of the process it was started from until
// its exec, which for a script interpreter holding the generated tables
// would swamp the figure. With --repeat it runs the command that many times
// one after the other and prints the sum of their times and the largest
// peak: a batch of short runs is then timed with nothing of the script's
// between them. With --remove the file is removed before each run, so that
// every run writes it afresh.
// Usage: relerr_launch [--repeat N] [--remove FILE] STDIN-FILE COMMAND [ARGS...]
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

// One run: its wall time, its peak, and its exit status as a shell gives it.
int run_once(const char* input, char** command, double* seconds, long* peak) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const double start = now();
  pid_t pid;
  const int failed = posix_spawn(&pid, command[0], &actions, nullptr, command, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    std::fprintf(stderr, "%s: %s\n", command[0], std::strerror(failed));
    return 2;
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return 2;
  *seconds = now() - start;
  *peak = usage.ru_maxrss;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int main(int argc, char** argv) {
  long repeat = 1;
  const char* remove = nullptr;
  int at = 1;
  for (; at + 1 < argc; at += 2) {
    if (std::strcmp(argv[at], "--repeat") == 0) repeat = std::strtol(argv[at + 1], nullptr, 10);
    else if (std::strcmp(argv[at], "--remove") == 0) remove = argv[at + 1];
    else break;
  }
  if (argc - at < 2 || repeat < 1) {
    std::fprintf(stderr, "usage: relerr_launch [--repeat N] [--remove FILE] STDIN-FILE COMMAND [ARGS...]\n");
    return 2;
  }
  double total = 0;
  long largest = 0;
  for (long i = 0; i < repeat; ++i) {
    if (remove && unlink(remove) != 0 && errno != ENOENT) {
      std::perror(remove);
      return 2;
    }
    double seconds = 0;
    long peak = 0;
    if (const int status = run_once(argv[at], argv + at + 1, &seconds, &peak); status != 0) return status;
    total += seconds;
    if (peak > largest) largest = peak;
  }
  std::printf("%.6f %ld\n", total, largest);
  return 0;
}
