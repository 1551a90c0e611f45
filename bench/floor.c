/* The floor of the end-to-end benchmark, and the partner of its start-up
 * comparison: a plain C program that makes the system calls of a relerr run
 * and does nothing else. It writes the two prompts, reads the two file names
 * from standard input one byte at a time (as relerr reads a redirected
 * standard input), reads the input file in blocks of 8192 bytes (the unit
 * buffer size) to its end, and writes the output file as relerr does: the
 * count record, the header, then one write of 46 bytes per point, the file
 * ended after the first record. No number is scanned or formatted, and only
 * the C library is linked, so that its start-up is the least a program of
 * this dialogue needs. The time relerr needs beyond this is the cost of its
 * own work.
 * Usage: relerr_floor POINTS < names */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int read_line(char* line, size_t size) {
  size_t n = 0;
  char c;
  while (read(0, &c, 1) == 1) {
    if (c == '\n') break;
    if (n + 1 < size) line[n++] = c;
  }
  line[n] = '\0';
  return n > 0;
}

static int write_all(int fd, const char* bytes, size_t n) {
  return write(fd, bytes, n) == (ssize_t)n;
}

int main(int argc, char** argv) {
  static const char prompt_in[] = " THE INPUT FILE NAME\r\n";
  static const char prompt_out[] = " THE OUTPUT FILE NAME\r\n";
  static const char header[] = "   En(MeV)     SIGMA    S-ERROR  REL ERROR(%) \r\n";
  static const char row[] = " 1.0000E-05 1.2500E+01 2.5000E-01 2.0000E+00\r\n";
  static char block[8192];
  char input_name[4096], output_name[4096], count_record[64];
  size_t total = 0;
  long points, i;
  int in, out;
  if (argc != 2) {
    fprintf(stderr, "usage: relerr_floor POINTS < names\n");
    return 2;
  }
  points = strtol(argv[1], NULL, 10);
  write_all(1, prompt_in, sizeof prompt_in - 1);
  if (!read_line(input_name, sizeof input_name)) return 1;
  in = open(input_name, O_RDONLY);
  if (in < 0) return 1;
  write_all(1, prompt_out, sizeof prompt_out - 1);
  if (!read_line(output_name, sizeof output_name)) return 1;
  out = open(output_name, O_RDWR | O_CREAT, 0644);
  if (out < 0) return 1;

  for (;;) {
    const ssize_t got = read(in, block, sizeof block);
    if (got <= 0) break;
    total += (size_t)got;
  }

  snprintf(count_record, sizeof count_record, "%29s%4ld\r\n", "", points % 10000);
  if (!write_all(out, count_record, 35)) return 1;
  if (ftruncate(out, lseek(out, 0, SEEK_CUR)) != 0) return 1;
  if (!write_all(out, header, sizeof header - 1)) return 1;
  for (i = 0; i < points; ++i)
    if (!write_all(out, row, sizeof row - 1)) return 1;
  return total > 0 ? 0 : 1;
}
