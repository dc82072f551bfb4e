// Timers on Qt's event loop: for programs that run one (the window, its tests).
#include <QObject>
#include <QTimerEvent>
#include <map>

#include "TimerWindow.h"

namespace fw {

// Receives Qt's timer events for the owner. An event carries Qt's timer id, so timerEvent searches
// the map for the owner's id and hands that to Deliver.
class TTimerWindow::Backend : public QObject {
 public:
  explicit Backend(TTimerWindow& owner) : owner_(owner) {}
  ~Backend() override {
    for (const auto& [id, qtId] : timers) killTimer(qtId);
  }

  std::map<std::uintptr_t, int> timers;  // our id -> Qt timer id

 protected:
  void timerEvent(QTimerEvent* event) override {
    for (const auto& [id, qtId] : timers) {
      if (qtId != event->timerId()) continue;
      owner_.Deliver(id);
      // The loop must end here: a handler that sets or kills a timer changes the map being walked.
      return;
    }
  }

 private:
  TTimerWindow& owner_;
};

TTimerWindow::TTimerWindow(TWndMethod handler)
    : handler_(std::move(handler)), backend_(std::make_unique<Backend>(*this)) {}

TTimerWindow::~TTimerWindow() = default;

bool TTimerWindow::SetTimer(std::uintptr_t id, std::uint32_t periodMs) {
  // Setting an id again replaces its timer. Without this, emplace would keep the old entry and the
  // new Qt timer could no longer be found by id.
  KillTimer(id);
  const int qtId = backend_->startTimer(static_cast<int>(periodMs), Qt::PreciseTimer);
  if (qtId == 0) return false;
  backend_->timers.emplace(id, qtId);
  return true;
}

bool TTimerWindow::KillTimer(std::uintptr_t id) {
  auto it = backend_->timers.find(id);
  if (it == backend_->timers.end()) return false;
  backend_->killTimer(it->second);
  backend_->timers.erase(it);
  return true;
}

bool TTimerWindow::HasTimer(std::uintptr_t id) const {
  return backend_->timers.count(id) != 0;
}

}  // namespace fw
