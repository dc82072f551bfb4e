// Timers without an event loop: kept on the tick, delivered when the thread pumps them.
#include <algorithm>
#include <map>
#include <vector>

#include "PumpedTimers.h"
#include "Tick.h"
#include "TimerWindow.h"

namespace fw {

class TTimerWindow::Backend {
 public:
  struct Timer {
    std::uint32_t periodMs = 0;
    std::uint32_t mark = 0;  // the tick it was set or last ticked at
  };

  explicit Backend(TTimerWindow& owner) : owner(owner), serial(++lastSerial) {
    ThisThread().push_back(this);
  }
  ~Backend() {
    auto& windows = ThisThread();
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
  }
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  static std::vector<Backend*>& ThisThread() {
    thread_local std::vector<Backend*> windows;
    return windows;
  }
  // The live window with this serial; a later window may reuse a dead one's address.
  static Backend* Find(std::uint64_t serial) {
    for (Backend* window : ThisThread())
      if (window->serial == serial) return window;
    return nullptr;
  }

  void Tick(std::uintptr_t id) { owner.Deliver(id); }

  TTimerWindow& owner;
  const std::uint64_t serial;
  std::map<std::uintptr_t, Timer> timers;

 private:
  static thread_local std::uint64_t lastSerial;
};

thread_local std::uint64_t TTimerWindow::Backend::lastSerial = 0;

TTimerWindow::TTimerWindow(TWndMethod handler)
    : handler_(std::move(handler)), backend_(std::make_unique<Backend>(*this)) {}

TTimerWindow::~TTimerWindow() = default;

bool TTimerWindow::SetTimer(std::uintptr_t id, std::uint32_t periodMs) {
  backend_->timers[id] = {periodMs, GetTickCount()};
  return true;
}

bool TTimerWindow::KillTimer(std::uintptr_t id) {
  return backend_->timers.erase(id) != 0;
}

bool TTimerWindow::HasTimer(std::uintptr_t id) const {
  return backend_->timers.count(id) != 0;
}

namespace {

bool Due(const TTimerWindow::Backend::Timer& timer, std::uint32_t now) {
  return TicksSince(timer.mark, now) >= timer.periodMs;
}

}  // namespace

std::size_t DeliverDueTimers() {
  using Backend = TTimerWindow::Backend;
  struct Pending {
    std::uint64_t window;
    std::uintptr_t id;
  };
  // Chosen first, checked again before each tick: a handler may change everything.
  std::vector<Pending> pending;
  const std::uint32_t start = GetTickCount();
  for (const Backend* window : Backend::ThisThread())
    for (const auto& [id, timer] : window->timers)
      if (Due(timer, start)) pending.push_back({window->serial, id});

  std::size_t delivered = 0;
  for (const Pending& p : pending) {
    Backend* window = Backend::Find(p.window);
    if (window == nullptr) continue;
    const auto it = window->timers.find(p.id);
    // Read again: a timer restarted by an earlier handler counts from then.
    const std::uint32_t now = GetTickCount();
    if (it == window->timers.end() || !Due(it->second, now)) continue;
    it->second.mark = now;
    window->Tick(p.id);
    ++delivered;
  }
  return delivered;
}

std::optional<std::uint32_t> MsUntilNextTimer() {
  std::optional<std::uint32_t> next;
  const std::uint32_t now = GetTickCount();
  for (const TTimerWindow::Backend* window : TTimerWindow::Backend::ThisThread()) {
    for (const auto& [id, timer] : window->timers) {
      const std::uint32_t passed = TicksSince(timer.mark, now);
      const std::uint32_t left = passed >= timer.periodMs ? 0 : timer.periodMs - passed;
      if (!next || left < *next) next = left;
    }
  }
  return next;
}

}  // namespace fw
