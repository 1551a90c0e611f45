// The example that ships with the program (examples/u238_capture.dat) and
// the table a normal run makes of it, for the end-to-end tests that run it;
// and the one check of such a run.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "e2e/runner.h"

namespace e2e {

std::string example_input();
std::string example_table();

// A normal run on the example: it ended by itself with status 0, said
// nothing on the error stream and left the example's table in the file.
::testing::AssertionResult wrote_the_example_table(const run_result& r, const std::string& table_path);

}  // namespace e2e
