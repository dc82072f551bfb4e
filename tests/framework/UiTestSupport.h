#pragma once

// Shared by the window tests: one application object for the whole test program, and a
// watcher that answers the modal message boxes the code under test opens.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <string>
#include <vector>

#include "Application.h"

namespace uitest {

// The application object lives from before the first test to after the last one (set
// up by UiTestSupport.cpp), so that it never meets Qt's own teardown at exit.
inline fw::TApplication& App() {
  return *fw::Application;
}

struct SeenBox {
  std::string caption;
  std::string text;
  QMessageBox::Icon icon;
  int buttonCount;
};

// While it lives, every message box that opens is recorded and closed with OK.
class BoxWatcher {
 public:
  BoxWatcher() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(5);
  }
  const std::vector<SeenBox>& Seen() const { return seen_; }

 private:
  void Poll() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (box == nullptr || !box->isVisible()) continue;
      seen_.push_back({box->windowTitle().toStdString(), box->text().toStdString(), box->icon(),
                       static_cast<int>(box->buttons().size())});
      if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
        ok->click();
      } else {
        box->reject();
      }
    }
  }

  QTimer timer_;
  std::vector<SeenBox> seen_;
};

}  // namespace uitest
