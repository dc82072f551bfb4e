// Linked into both benchmark programs: once the window titled as ours has painted for
// the first time, print "shown" and end the message loop, so that the program exits
// the normal way.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

class ShownProbe : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!done_ && event->type() == QEvent::Paint) {
      auto* widget = qobject_cast<QWidget*>(watched);
      if (widget != nullptr && widget->isWindow() &&
          widget->windowTitle() == QStringLiteral("NXR4 設定/校正プログラム")) {
        done_ = true;
        std::puts("shown");
        std::fflush(stdout);
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
      }
    }
    return false;
  }

 private:
  bool done_ = false;
};

void InstallProbe() {
  auto* probe = new ShownProbe;  // lives as long as the application
  probe->setParent(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(probe);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallProbe)
