#include "Application.h"

#include <QApplication>
#include <QIcon>
#include <QThread>

#include "Form.h"
#include "Translate.h"
#include "WaitHook.h"

namespace fw {

// Catches what a Qt event handler lets escape, so that it ends in the report and the
// loop goes on.
class TApplication::Native : public QApplication {
 public:
  Native(TApplication& owner, int& argc, char** argv) : QApplication(argc, argv), owner_(owner) {}

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
      owner_.HandleException(error);
    }
    return false;
  }

 private:
  TApplication& owner_;
};

namespace {
int qtArgc = 1;
char qtArg0[] = "nxr4cal";
char* qtArgv[] = {qtArg0, nullptr};

// While a handler waits on a device: paint and answer the window manager. Clicks, keys,
// close requests and timers wait for the handler to end, as they would without this; so do
// sockets where the event dispatcher can hold them (Qt's glib one cannot: what a socket
// brings must check WaitHookRunning itself).
void KeepWindowsAlive() {
  const QCoreApplication* qt = QCoreApplication::instance();
  if (qt == nullptr || QThread::currentThread() != qt->thread()) return;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                  QEventLoop::ExcludeSocketNotifiers |
                                  QEventLoop::X11ExcludeTimers);
}

// The texts of the Qt-free parts (fwcore) go through Qt's translators as the window's own do.
std::string QtTranslate(const char* context, const char* source) {
  return QCoreApplication::translate(context, source).toStdString();
}

}  // namespace

TApplication::TApplication() : TComponent(nullptr) {
  Application = this;
}

TApplication::~TApplication() {
  DestroyOwned();
  if (native_) {
    SetWaitHook(nullptr);
    SetTranslator(nullptr);
  }
  native_.reset();
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
  Initialize(qtArgc, qtArgv);
}

void TApplication::Initialize(int& argc, char** argv) {
  if (native_ || QApplication::instance() != nullptr) return;
  native_ = std::make_unique<Native>(*this, argc, argv);
  // The main window's close ends the loop, not the last window's.
  QApplication::setQuitOnLastWindowClosed(false);
  SetWaitHook(KeepWindowsAlive);
  SetTranslator(QtTranslate);
}

void TApplication::SetIcon(std::initializer_list<const char*> pictures) {
  QIcon icon;
  for (const char* picture : pictures) icon.addFile(QString::fromUtf8(picture));
  QApplication::setWindowIcon(icon);
}

void TApplication::Run() {
  if (terminated_) return;
  if (mainForm_ != nullptr) mainForm_->Show();
  QApplication::exec();
}

void TApplication::Terminate() {
  terminated_ = true;
  QApplication::quit();
}

void TApplication::ProcessMessages() {
  QApplication::processEvents();
}

}  // namespace fw
