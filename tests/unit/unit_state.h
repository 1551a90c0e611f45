// The record state of one unit without the operating system, for the tests
// of record input and record output: a connection with its defaults and a
// buffer of the given capacity, freed with it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fmtio/units/unit.h"

namespace unit_test {

// A unit's record state with a buffer of the given capacity.
struct unit_state {
  fmtio::connection c{};
  explicit unit_state(std::size_t capacity) {
    fmtio::set_connection_defaults(&c);
    EXPECT_TRUE(fmtio::ensure_capacity(&c, capacity));
  }
  ~unit_state() { std::free(c.buffer); }
  std::string record() const {
    return std::string(c.buffer + c.in.record_start, c.in.record_end - c.in.record_start);
  }
};

}  // namespace unit_test
