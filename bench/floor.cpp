// The floor of the end-to-end benchmark: a program that makes the system
// calls of a relerr run and does nothing else. It reads the two file names
// from standard input, reads the input file in blocks of 8192 bytes (the
// unit buffer size) to its end, and writes the output file as relerr does:
// the count record, the header, then one write of 46 bytes per point, the
// file ended after the first record. No number is scanned or formatted.
// The time relerr needs beyond this is the cost of its own work.
// Usage: relerr_floor POINTS < names
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool read_line(std::string* line) {
  line->clear();
  char c;
  // One byte at a time, as relerr reads a redirected standard input.
  while (read(0, &c, 1) == 1) {
    if (c == '\n') return true;
    line->push_back(c);
  }
  return !line->empty();
}

bool write_all(int fd, const char* bytes, std::size_t n) {
  return write(fd, bytes, n) == static_cast<ssize_t>(n);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: relerr_floor POINTS < names\n");
    return 2;
  }
  const long points = std::strtol(argv[1], nullptr, 10);
  std::string input_name, output_name;
  static const char prompt_in[] = " THE INPUT FILE NAME\r\n";
  static const char prompt_out[] = " THE OUTPUT FILE NAME\r\n";
  write_all(1, prompt_in, sizeof prompt_in - 1);
  if (!read_line(&input_name)) return 1;
  const int in = open(input_name.c_str(), O_RDONLY);
  if (in < 0) return 1;
  write_all(1, prompt_out, sizeof prompt_out - 1);
  if (!read_line(&output_name)) return 1;
  const int out = open(output_name.c_str(), O_RDWR | O_CREAT, 0644);
  if (out < 0) return 1;

  static char block[8192];
  std::size_t total = 0;
  for (;;) {
    const ssize_t got = read(in, block, sizeof block);
    if (got <= 0) break;
    total += static_cast<std::size_t>(got);
  }

  char count_record[64];
  std::snprintf(count_record, sizeof count_record, "%29s%4ld\r\n", "", points % 10000);
  if (!write_all(out, count_record, 35)) return 1;
  if (ftruncate(out, lseek(out, 0, SEEK_CUR)) != 0) return 1;
  static const char header[] = "   En(MeV)     SIGMA    S-ERROR  REL ERROR(%) \r\n";
  if (!write_all(out, header, sizeof header - 1)) return 1;
  static const char row[] = " 1.0000E-05 1.2500E+01 2.5000E-01 2.0000E+00\r\n";
  static_assert(sizeof row - 1 == 46);
  for (long i = 0; i < points; ++i) {
    if (!write_all(out, row, sizeof row - 1)) return 1;
  }
  return total > 0 ? 0 : 1;
}
