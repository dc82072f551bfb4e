#pragma once

#include <cstdint>

namespace fw {

// Milliseconds on a monotonic clock as an unsigned 32-bit count that wraps after about
// 49.7 days. Elapsed time is the unsigned difference of two ticks.
std::uint32_t GetTickCount() noexcept;

inline std::uint32_t TicksSince(std::uint32_t mark, std::uint32_t now) noexcept {
  return now - mark;
}

// Shifts every later tick by the given amount, so that tests can cross the wrap.
void SetTickBiasForTesting(std::uint32_t bias) noexcept;

}  // namespace fw
