#include "TimerWindow.h"

#include <QObject>
#include <QTimerEvent>

namespace fw {

class TTimerWindow::Receiver : public QObject {
 public:
  explicit Receiver(TTimerWindow& owner) : owner_(owner) {}

 protected:
  void timerEvent(QTimerEvent* event) override { owner_.Deliver(event->timerId()); }

 private:
  TTimerWindow& owner_;
};

TTimerWindow::TTimerWindow(TWndMethod handler)
    : handler_(std::move(handler)), receiver_(std::make_unique<Receiver>(*this)) {}

TTimerWindow::~TTimerWindow() {
  for (const auto& [id, qtId] : timers_) receiver_->killTimer(qtId);
}

bool TTimerWindow::SetTimer(std::uintptr_t id, std::uint32_t periodMs) {
  if (auto it = timers_.find(id); it != timers_.end()) {
    receiver_->killTimer(it->second);
    timers_.erase(it);
  }
  const int qtId = receiver_->startTimer(static_cast<int>(periodMs), Qt::PreciseTimer);
  if (qtId == 0) return false;
  timers_.emplace(id, qtId);
  return true;
}

bool TTimerWindow::KillTimer(std::uintptr_t id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return false;
  receiver_->killTimer(it->second);
  timers_.erase(it);
  return true;
}

std::intptr_t TTimerWindow::DefWindowProc(const TMessage&) noexcept { return 0; }

void TTimerWindow::Deliver(int qtTimerId) {
  for (const auto& [id, qtId] : timers_) {
    if (qtId != qtTimerId) continue;
    TMessage message;
    message.Msg = WM_TIMER;
    message.WParam = id;
    if (handler_) handler_(message);
    return;
  }
}

}  // namespace fw
