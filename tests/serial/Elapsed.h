#pragma once

#include <chrono>

namespace serialtest {

using Clock = std::chrono::steady_clock;

inline long MsSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Generous: the tests show a time limit is kept, not how closely; benchmarks show that.
inline constexpr long kSlack = 1500;

}  // namespace serialtest
