/*
 * Derives a wrapping millisecond count from the monotonic clock plus a process-wide atomic bias.
 */
#include "Tick.h"

#include <atomic>
#include <ctime>

namespace fw {

namespace {
std::atomic<std::uint32_t> tick_bias{0};
}

std::uint32_t GetTickCount() noexcept {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                  static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  // Both the cast and the addition work modulo 2^32, so differences survive the wrap: 5 -
  // 0xFFFFFFFB is 10.
  return static_cast<std::uint32_t>(ms) + tick_bias.load(std::memory_order_relaxed);
}

void SetTickBiasForTesting(std::uint32_t bias) noexcept {
  tick_bias.store(bias, std::memory_order_relaxed);
}

}  // namespace fw
