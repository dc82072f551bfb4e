// What every back end shares: the report of what escapes a handler, and the form's
// create and destroy events.
#include <cstdio>

#include "Application.h"
#include "Form.h"
#include "MessageBox.h"

namespace fw {

TApplication* Application = nullptr;

std::string ExceptionReportText(const std::string& message) {
  // The last byte decides: above '.' in value it gets a period, so "Disk full" becomes "Disk
  // full." while an ending in '.', '!' or ')' stays. Without the cast, a signed char would make
  // the bytes of a non-ASCII UTF-8 ending negative and deny them the period.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

void DispatchEvent(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    if (Application == nullptr) {
      std::fprintf(stderr, "%s\n", ExceptionReportText(error.what()).c_str());
      return;
    }
    Application->HandleException(error);
  }
}

void TControl::Dispatch(const TNotifyEvent& handler) {
  if (handler) DispatchEvent([&] { handler(this); });
}

void TForm::AfterConstruction() {
  if (created_) return;
  // Set before the handler runs, so a nested or later call cannot fire OnCreate again.
  created_ = true;
  Dispatch(OnCreate);
}

void TForm::BeforeDestruction() {
  if (destroyed_) return;
  destroyed_ = true;
  Dispatch(OnDestroy);
}

void TForm::Closed() {
  if (Application != nullptr && Application->MainForm() == this) Application->Terminate();
}

void TApplication::ShowException(const std::exception& error) {
  MessageBox(nullptr, ExceptionReportText(error.what()), title_, MB_OK | MB_ICONERROR);
}

void TApplication::HandleException(const std::exception& error) {
  ShowException(error);
}

void TApplication::DestroyOwned() {
  // Forms get their OnDestroy in a pass of its own, before this function deletes anything, so a
  // handler can still reach the components owned beside its form.
  for (std::size_t i = ComponentCount(); i > 0; --i) {
    if (auto* form = dynamic_cast<TForm*>(Components(i - 1))) form->BeforeDestruction();
  }
  while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
}

void TApplication::Adopt(TForm* form) {
  // Set before OnCreate fires, so the handler already finds the first adopted form as the main
  // one.
  if (mainForm_ == nullptr) mainForm_ = form;
  form->AfterConstruction();
}

}  // namespace fw
