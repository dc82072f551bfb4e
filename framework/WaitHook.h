#pragma once

#include <cstdint>
#include <functional>

namespace fw {

// What the program does while a component waits a long time on a device, between slices of
// the wait: the application sets it so that its windows keep painting and answering.
// Nothing set: a wait only waits. Set it before any wait begins.
using TWaitHook = std::function<void()>;
void SetWaitHook(TWaitHook hook);
bool HasWaitHook() noexcept;
// True while the hook runs on this thread: what runs then is in the middle of an operation.
bool WaitHookRunning() noexcept;

// One wait's share of the hook. The waiting loop waits at most Slice(left) at a time and
// calls Waited after each wait; the hook runs once a slice has passed since the wait began
// or since it last ran, never inside itself.
class TWaitSlices {
 public:
  static constexpr std::uint32_t kSliceMs = 25;

  TWaitSlices();
  std::uint32_t Slice(std::uint32_t left) const noexcept;
  void Waited();

 private:
  bool hooked_;
  std::uint32_t mark_;
};

}  // namespace fw
