// The worker threads of the exhaustive checks: one a hardware thread, each
// running the same function, which takes slices of the space in turn until
// none is left.
#pragma once

#include <chrono>
#include <thread>
#include <vector>

struct pool_run {
  unsigned workers;
  double seconds;
};

// Runs work on every worker and waits for them all.
inline pool_run run_workers(void (*work)()) {
  const auto start = std::chrono::steady_clock::now();
  unsigned workers = std::thread::hardware_concurrency();
  if (workers == 0) workers = 1;
  std::vector<std::thread> pool;
  for (unsigned i = 0; i < workers; ++i) pool.emplace_back(work);
  for (std::thread& t : pool) t.join();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return {workers, elapsed.count()};
}
