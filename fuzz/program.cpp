// Fuzz target: the whole program on a fuzzed input file. The names come
// from a names file through FOR_ACCEPT, so standard input is not needed;
// the program is the one built beside this target, or the one named by
// RELERR_FUZZ_PROGRAM. Each run must end by itself within ten seconds with
// status 0, 24 or 64; standard output holds the two prompts; the error
// stream holds nothing after a normal run and exactly the one diagnostic
// line for the input file otherwise; the output table is well formed after
// a normal run and empty after a failure; and the input file is unchanged.
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr unsigned time_bound_seconds = 10;
const char prompts[] = " THE INPUT FILE NAME\r\n THE OUTPUT FILE NAME\r\n";
const char header[] = "   En(MeV)     SIGMA    S-ERROR  REL ERROR(%) \r\n";

std::string program;
std::string dir;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_program: %s\n", what);
    std::abort();
  }
}

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void spit(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  check(static_cast<bool>(f), "cannot write a file of the work directory");
}

int run() {
  pid_t pid = fork();
  check(pid >= 0, "fork failed");
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    int in = open("/dev/null", O_RDONLY);
    int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (int fd : {in, out, err})
      if (fd > 2) close(fd);
    setenv("FOR_ACCEPT", "names.txt", 1);
    setenv("FOR_DISABLE_STACK_TRACE", "1", 1);
    for (const char* v : {"FOR_TYPE", "FORT0", "FOR_DIAGNOSTIC_LOG_FILE",
                          "FOR_DISABLE_DIAGNOSTIC_DISPLAY", "FOR_GENERATE_DEBUG_EXCEPTION",
                          "plim_dump_flag", "quorvel_dump_flag"})
      unsetenv(v);
    // A run that does not end by itself is ended by the alarm, which the
    // parent sees as a signal.
    signal(SIGALRM, SIG_DFL);
    alarm(time_bound_seconds);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int st = 0;
  while (waitpid(pid, &st, 0) < 0) {
  }
  if (!WIFEXITED(st)) {
    std::fprintf(stderr, "fuzz_program: ended by signal %d\n", WTERMSIG(st));
    std::abort();
  }
  return WEXITSTATUS(st);
}

// The table after a normal run: the count record, the header, then rows of
// four 11-column fields, every record ending in CR LF.
void check_table(const std::string& t) {
  check(t.size() >= 35 && t.compare(0, 29, std::string(29, ' ')) == 0 &&
            t.compare(33, 2, "\r\n") == 0,
        "count record");
  check(t.compare(35, sizeof header - 1, header) == 0, "header record");
  const std::string rows = t.substr(35 + sizeof header - 1);
  check(rows.size() % 46 == 0, "rows of 44 columns");
  for (std::size_t at = 0; at < rows.size(); at += 46)
    check(rows.compare(at + 44, 2, "\r\n") == 0, "row ends in CR LF");
}

std::string line(int number, const char* text) {
  return "forrtl: severe (" + std::to_string(number) + "): " + text + ", unit 1, file " + dir +
         "/in.dat\r\r\n";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* p = std::getenv("RELERR_FUZZ_PROGRAM");
  program = p && *p ? p : RELERR_PROGRAM_PATH;
  const char* tmp = std::getenv("TMPDIR");
  dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/relerr_fuzz_program_" + std::to_string(getpid());
  mkdir(dir.c_str(), 0700);
  // The directory is this process's scratch space and goes with it.
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  });
  spit(dir + "/names.txt", "in.dat\nout.dat\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  spit(dir + "/in.dat", input);
  unlink((dir + "/out.dat").c_str());

  const int status = run();
  const std::string out = slurp(dir + "/stdout.txt");
  const std::string err = slurp(dir + "/stderr.txt");
  const std::string table = slurp(dir + "/out.dat");

  check(slurp(dir + "/in.dat") == input, "the input file changed");
  check(status == 0 || status == 24 || status == 64, "exit status not 0, 24 or 64");
  check(out == prompts, "standard output is not the two prompts");
  if (status == 0) {
    check(err.empty(), "a normal run wrote to the error stream");
    check_table(table);
  } else {
    check(err == (status == 24 ? line(24, "end-of-file during read")
                               : line(64, "input conversion error")),
          "the error stream is not the one diagnostic line");
    check(table.empty(), "a failed run wrote to the output file");
  }
  return 0;
}
