// The median wall-clock time of several runs of a piece of work, for the benchmarks that time
// the core in-process.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace visograft {

template <typename Work>
double MedianMs(int runs, Work work) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace visograft
