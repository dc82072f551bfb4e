// Timers on the thread's message loop: a hidden window of its own for each timer window,
// and the system's SetTimer on it. WM_TIMER is made when the loop asks for a message and a
// timer is due, so ticks are never queued up behind a busy handler.
#include "TimerWindow.h"

#include <set>

#include "Native.h"

namespace fw {

namespace {
constexpr wchar_t kTimerClass[] = L"TPUtilWindow";
}  // namespace

class TTimerWindow::Backend {
 public:
  explicit Backend(TTimerWindow& owner) : owner_(owner) {
    win32::EnsureClass(kTimerClass, Proc, nullptr);
    // A message-only window: never shown, never found among the top-level windows.
    window_.Reset(::CreateWindowExW(0, kTimerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    win32::Instance(), this));
  }

  HWND Handle() const noexcept { return window_.Get(); }
  std::set<std::uintptr_t> timers;

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      ::SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Backend*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_TIMER && self != nullptr && self->timers.count(wParam) != 0) {
      return win32::Guarded([&] {
        self->owner_.Deliver(wParam);
        return LRESULT{0};
      });
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
  }

  TTimerWindow& owner_;
  win32::UniqueWindow window_;
};

TTimerWindow::TTimerWindow(TWndMethod handler)
    : handler_(std::move(handler)), backend_(std::make_unique<Backend>(*this)) {}

TTimerWindow::~TTimerWindow() {
  for (std::uintptr_t id : backend_->timers) ::KillTimer(backend_->Handle(), id);
}

bool TTimerWindow::SetTimer(std::uintptr_t id, std::uint32_t periodMs) {
  if (::SetTimer(backend_->Handle(), id, periodMs, nullptr) == 0) return false;
  backend_->timers.insert(id);
  return true;
}

bool TTimerWindow::KillTimer(std::uintptr_t id) {
  if (backend_->timers.erase(id) == 0) return false;
  ::KillTimer(backend_->Handle(), id);
  return true;
}

bool TTimerWindow::HasTimer(std::uintptr_t id) const {
  return backend_->timers.count(id) != 0;
}

}  // namespace fw
