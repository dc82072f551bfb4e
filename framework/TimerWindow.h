#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace fw {

// A window message as a hidden window's handler receives it.
struct TMessage {
  std::uint32_t Msg = 0;
  std::uintptr_t WParam = 0;
  std::intptr_t LParam = 0;
  std::intptr_t Result = 0;
};

inline constexpr std::uint32_t WM_TIMER = 0x0113;

using TWndMethod = std::function<void(TMessage&)>;

// A window that is never shown and exists to carry timers for a non-visual component.
// Its ticks arrive through the thread's event loop: while the thread is busy they are
// not queued up, so after a long stretch of work at most one tick per timer runs.
//
// Two libraries implement it, and a program links one: fwtimers_native, whose ticks come
// through the window system's event loop (Qt's, or Win32 messages), and fwtimers_pumped
// (PumpedTimers.h) for a program without any, whose ticks come when its thread calls
// fw::DeliverDueTimers.
class TTimerWindow {
 public:
  explicit TTimerWindow(TWndMethod handler);
  ~TTimerWindow();

  TTimerWindow(const TTimerWindow&) = delete;
  TTimerWindow& operator=(const TTimerWindow&) = delete;

  // Starts (or restarts with the new period) the periodic timer with this id.
  bool SetTimer(std::uintptr_t id, std::uint32_t periodMs);
  // Stops it; false when no such timer runs.
  bool KillTimer(std::uintptr_t id);
  bool HasTimer(std::uintptr_t id) const;

  // What happens to a message the handler does not serve.
  static std::intptr_t DefWindowProc(const TMessage& message) noexcept;

  // The timers as the linked library keeps them.
  class Backend;

 private:
  // One tick of the timer with this id, to the handler.
  void Deliver(std::uintptr_t id);

  TWndMethod handler_;
  std::unique_ptr<Backend> backend_;
};

}  // namespace fw
