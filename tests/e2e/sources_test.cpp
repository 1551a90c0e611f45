// End to end: input that does not come from a disk file. A FIFO or a pipe
// opened by name (standard input as /dev/stdin) that delivers its data in
// pieces with pauses reads exactly as the same bytes on disk, for the
// example and for a table of 20000 points, and so does a FIFO that gives
// the file names in FOR_ACCEPT. A terminal in raw mode with type-ahead
// beyond the two names ends the run normally, and the console named in
// FOR_ACCEPT is read from standard input. Standard input and output left
// non-blocking by the parent read and write as blocking ones.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "e2e/example_run.h"
#include "e2e/runner.h"

namespace {

const std::string prompts = " THE INPUT FILE NAME\r\n THE OUTPUT FILE NAME\r\n";

using e2e::example_input;
using e2e::example_table;

// n points with CR LF line ends, so that pieces also split a CR from its
// LF; the values differ from point to point, so that a record cut in two
// shows in the numbers.
std::string large_input(long n) {
  auto table = [n](double scale) {
    std::string t;
    char field[16];
    for (long i = 1; i <= n; ++i) {
      std::snprintf(field, sizeof field, "%11.4E", 1.0e-5 * static_cast<double>(i));
      t += field;
      std::snprintf(field, sizeof field, "%11.4E", scale * (1.0 + static_cast<double>(i % 97)));
      t += field;
      if (i % 3 == 0 || i == n) t += "\r\n";
    }
    return t;
  };
  char count[16];
  std::snprintf(count, sizeof count, "%11ld", n);
  return "many points\r\n" + std::string(55, ' ') + count + "\r\nskipped\r\n" + table(2.5) +
         "errors\r\n" + table(0.125);
}

// Writes bytes to a FIFO in pieces with pauses, once the program has opened
// it for reading; gives up when nobody opens it within the time limit.
void feed_fifo(const std::string& path, const std::string& bytes, std::size_t piece, int pause_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int fd = -1;
  while ((fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && errno == ENXIO &&
         std::chrono::steady_clock::now() < deadline)
    usleep(2000);
  if (fd < 0) return;
  fcntl(fd, F_SETFL, 0);
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    std::size_t n = bytes.size() - at < piece ? bytes.size() - at : piece;
    if (write(fd, bytes.data() + at, n) != static_cast<ssize_t>(n)) break;
    usleep(static_cast<useconds_t>(pause_ms) * 1000);
  }
  close(fd);
}

struct sources : ::testing::Test {
  std::string dir;
  void SetUp() override {
    if (e2e::program_is_windows()) GTEST_SKIP() << "FIFOs and /dev/stdin of the POSIX build";
    dir = e2e::make_temp_dir();
  }
  std::string path(const std::string& name) const { return dir + "/" + name; }
  e2e::run_options options(const std::string& names) const {
    e2e::write_file(path("names.txt"), names);
    e2e::run_options o;
    o.cwd = dir;
    o.env = {{"FOR_ACCEPT", "names.txt"}, {"FOR_DISABLE_STACK_TRACE", "1"}};
    o.unset = {"FOR_TYPE", "FORT0", "FOR_DIAGNOSTIC_LOG_FILE"};
    return o;
  }
  // The table the bytes give when read from a disk file.
  std::string from_disk(const std::string& bytes) const {
    e2e::write_file(path("disk.dat"), bytes);
    auto r = e2e::run_program(options("disk.dat\ndisk.out\n"));
    EXPECT_EQ(r.status, 0) << r.err;
    return e2e::read_file(path("disk.out"));
  }
};

struct piece_case {
  const char* what;
  std::string bytes;
  std::size_t piece;
  int pause_ms;
};

std::vector<piece_case> piece_cases() {
  return {{"the example", example_input(), 5, 1}, {"20000 points", large_input(20000), 3001, 1}};
}

TEST_F(sources, AFifoThatDeliversInPiecesReadsAsTheFileOnDisk) {
  for (const piece_case& c : piece_cases()) {
    SCOPED_TRACE(c.what);
    const std::string expected = from_disk(c.bytes);
    const std::string fifo = path("fifo");
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    std::thread writer(feed_fifo, fifo, c.bytes, c.piece, c.pause_ms);
    auto r = e2e::run_program(options("fifo\nout.dat\n"));
    writer.join();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(e2e::read_file(path("out.dat")), expected);
  }
}

TEST_F(sources, StandardInputByNameThatDeliversInPiecesReadsAsTheFileOnDisk) {
  for (const piece_case& c : piece_cases()) {
    SCOPED_TRACE(c.what);
    const std::string expected = from_disk(c.bytes);
    e2e::run_options o = options("/dev/stdin\nout.dat\n");
    o.input = c.bytes;
    o.input_chunk = c.piece;
    o.input_pause_ms = c.pause_ms;
    auto r = e2e::run_program(o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(e2e::read_file(path("out.dat")), expected);
  }
}

TEST_F(sources, FileNamesFromAFifoThatDeliversInPieces) {
  e2e::write_file(path("in.dat"), example_input());
  const std::string fifo = path("names.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  std::thread writer(feed_fifo, fifo, "in.dat\nout.dat\n", 2, 5);
  e2e::run_options o = options("");
  o.env = {{"FOR_ACCEPT", "names.fifo"}, {"FOR_DISABLE_STACK_TRACE", "1"}};
  auto r = e2e::run_program(o);
  writer.join();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(e2e::read_file(path("out.dat")), example_table());
}

// The last line of a FIFO's data needs no terminator: the writer's close
// ends it, as the end of a disk file does.
TEST_F(sources, TheLastLineOfAFifoEndsWhenTheWriterCloses) {
  std::string bytes = example_input();
  bytes.pop_back();
  const std::string fifo = path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  std::thread writer(feed_fifo, fifo, bytes, 7, 1);
  e2e::run_options o = options("fifo\nout.dat\n");
  o.timeout_ms = 10000;
  auto r = e2e::run_program(o);
  writer.join();
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(e2e::read_file(path("out.dat")), example_table());
}

// A parent may leave standard input and output non-blocking; they are
// waited on as blocking ones are: an answer that comes late is read when it
// comes, and a reader of standard output that takes its time (behind a
// table larger than a pipe holds) gets every record.
TEST_F(sources, StandardStreamsLeftNonBlockingAreWaitedOn) {
  const std::string bytes = large_input(3000);
  const std::string table = from_disk(bytes);
  e2e::write_file(path("in.dat"), bytes);
  struct row {
    const char* what;
    std::string names;
    std::size_t chunk;  // the names are written this many bytes at a time
    int read_output_after_ms;
    std::string out;
  };
  const row rows[] = {
      {"the second name comes late", "in.dat\nout.dat\n", 7, 0, prompts},
      {"standard output is read late", "in.dat\nCON\n", 0, 500, prompts + table},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    unlink(path("out.dat").c_str());
    e2e::run_options o;
    o.cwd = dir;
    o.env = {{"FOR_DISABLE_STACK_TRACE", "1"}};
    o.unset = {"FOR_ACCEPT", "FOR_TYPE", "FORT0", "FOR_DIAGNOSTIC_LOG_FILE"};
    o.nonblocking = true;
    o.input = c.names;
    o.input_chunk = c.chunk;
    o.input_pause_ms = c.chunk ? 300 : 0;
    o.read_output_after_ms = c.read_output_after_ms;
    auto r = e2e::run_program(o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out == c.out) << r.out.size() << " bytes on standard output";
    if (c.chunk) {
      EXPECT_TRUE(e2e::read_file(path("out.dat")) == table) << "the table in out.dat";
    }
  }
}

// A raw terminal delivers all that was typed ahead at once, more than the
// two names; what is left cannot be given back to a terminal, and the end
// of the run drops it without a word.
TEST_F(sources, ARawTerminalWithTypeAheadEndsTheRunNormally) {
  e2e::write_file(path("in.dat"), example_input());
  e2e::run_options o;
  o.cwd = dir;
  o.raw_terminal = true;
  o.env = {{"FOR_DISABLE_STACK_TRACE", "1"}};
  o.unset = {"FOR_ACCEPT", "FOR_TYPE", "FORT0", "FOR_DIAGNOSTIC_LOG_FILE"};
  o.timeout_ms = 10000;
  auto r = e2e::run_on_terminal(o, {{"", "in.dat\nout.dat\nnot for this program\n", 0}});
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, prompts);
  EXPECT_EQ(e2e::read_file(path("out.dat")), example_table());
}

}  // namespace
