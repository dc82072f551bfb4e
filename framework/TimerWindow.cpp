// What both timer libraries share; each defines the rest of TTimerWindow.
#include "TimerWindow.h"

namespace fw {

std::intptr_t TTimerWindow::DefWindowProc(const TMessage&) noexcept {
  return 0;
}

void TTimerWindow::Deliver(std::uintptr_t id) {
  TMessage message;
  message.Msg = WM_TIMER;
  message.WParam = id;
  if (handler_) handler_(message);
}

}  // namespace fw
