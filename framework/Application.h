#pragma once

#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "Component.h"

namespace fw {

class TForm;

// The text of the standard exception report: the message, with "." appended when it is
// not empty and its last byte sorts after "." (so a Japanese message gains a full stop).
std::string ExceptionReportText(const std::string& message);

// The application object: one per process, reachable as fw::Application while it lives.
// It owns the forms it creates; the first of them is the main window, and closing that
// ends the message loop.
class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  // Sets up the window system; nothing else works before. Given arguments carry the
  // toolkit's own options (Qt's -platform, -style, ...) and must outlive the application
  // object.
  void Initialize();
  void Initialize(int& argc, char** argv);

  std::string Title() const { return title_; }
  void SetTitle(const std::string& title) {
    title_ = title;
    if (titleChanged_) titleChanged_();
  }
  // The icon every window of the program carries, from pictures of several sizes (files or
  // resources of the program, as the back end names them). Call it after Initialize.
  void SetIcon(std::initializer_list<const char*> pictures);

  template <class T>
  void CreateForm(T*& reference) {
    auto* form = new T(this);  // owned by the application from here on
    reference = form;
    Adopt(form);
  }
  TForm* MainForm() const noexcept { return mainForm_; }

  // Shows the main window and runs the message loop until Terminate.
  void Run();
  void Terminate();
  bool Terminated() const noexcept { return terminated_; }
  // Runs whatever events are pending, then returns.
  void ProcessMessages();

  // The standard exception report: modal box, error icon, OK, captioned with the title.
  void ShowException(const std::exception& error);
  // The default error handler, for what escapes an event handler.
  void HandleException(const std::exception& error);

 private:
  class Native;
  void Adopt(TForm* form);
  // Every form's destroy event first, while all they use still exists; then the forms and
  // the rest this object owns, newest first.
  void DestroyOwned();

  std::string title_;
  // Set by a back end whose windows show the title.
  std::function<void()> titleChanged_;
  std::unique_ptr<Native> native_;
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
};

extern TApplication* Application;

// Runs an event handler as the message loop does: an exception that escapes it goes to
// the application's default error handler, and the program goes on.
void DispatchEvent(const std::function<void()>& handler);

}  // namespace fw
