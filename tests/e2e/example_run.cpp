// The example's files and the check of a normal run on it.
#include "e2e/example_run.h"

namespace e2e {

// Loads the shipped example's input and expected table from the source directory and judges a run
// against them, from its ending through its error stream to its file, stopping at the first
// mismatch.
std::string example_input() { return read_file(source_dir() + "/examples/u238_capture.dat"); }
std::string example_table() { return read_file(source_dir() + "/examples/u238_capture.expected"); }

::testing::AssertionResult wrote_the_example_table(const run_result& r, const std::string& table_path) {
  if (r.timed_out) return ::testing::AssertionFailure() << "the run timed out";
  if (r.status != 0) return ::testing::AssertionFailure() << "status " << r.status << ", error stream: " << r.err;
  if (!r.err.empty()) return ::testing::AssertionFailure() << "error stream: " << r.err;
  // Tested before reading, so that a missing table is not reported as a wrong one.
  if (!file_exists(table_path)) return ::testing::AssertionFailure() << "no file " << table_path;
  const std::string table = read_file(table_path);
  if (table != example_table()) return ::testing::AssertionFailure() << table_path << " holds:\n" << table;
  return ::testing::AssertionSuccess();
}

}  // namespace e2e
