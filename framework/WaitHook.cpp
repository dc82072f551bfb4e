/*
 * Keeps one process-wide hook and lets a waiting loop run it between slices, without re-entering
 * it on the same thread.
 */
#include "WaitHook.h"

#include <algorithm>

#include "Tick.h"

namespace fw {

namespace {
TWaitHook& Hook() {
  static TWaitHook hook;
  return hook;
}
thread_local bool running = false;
}  // namespace

void SetWaitHook(TWaitHook hook) {
  Hook() = std::move(hook);
}

bool HasWaitHook() noexcept {
  return static_cast<bool>(Hook());
}

bool WaitHookRunning() noexcept {
  return running;
}

TWaitSlices::TWaitSlices() : hooked_(HasWaitHook()), mark_(GetTickCount()) {}

std::uint32_t TWaitSlices::Slice(std::uint32_t left) const noexcept {
  return hooked_ ? std::min(left, kSliceMs) : left;
}

void TWaitSlices::Waited() {
  if (!hooked_ || running || TicksSince(mark_, GetTickCount()) < kSliceMs) return;
  const TWaitHook hook = Hook();  // the hook may replace itself
  if (!hook) return;
  running = true;
  // Clears the flag even if the hook throws; mark_ then stays old, so the next Waited tries again.
  struct Reset {
    ~Reset() { running = false; }
  } reset;
  hook();
  // Taken after the hook, so its own running time does not count towards the next slice.
  mark_ = GetTickCount();
}

}  // namespace fw
