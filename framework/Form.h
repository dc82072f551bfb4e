#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include "Control.h"

namespace fw {

// A top-level dialog window of fixed client size, without close, minimise or maximise
// buttons. Escape does not close it; a close request from the window manager does.
// OnCreate fires once the derived form is fully built, OnDestroy before it is taken
// apart: create forms with MakeForm or TApplication::CreateForm so that both happen.
class TForm : public TControl {
 public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;

  std::string Caption() const;
  void SetCaption(const std::string& text);

  void SetClientSize(int width, int height);
  int ClientWidth() const;
  int ClientHeight() const;

  // Outer size and position, frame and caption bar included, as far as the window system
  // has told; before the window is first shown, from the frame its manager announces.
  int Width() const;
  int Height() const;
  int Left() const;
  int Top() const;
  void SetLeft(int value);
  void SetTop(int value);

  // Keyboard order of the given controls, from the first to the last and round again.
  void SetTabOrder(std::initializer_list<TControl*> controls);

  void Show();
  void ShowNormalInFront();
  void Close();
  bool Visible() const;

  void AfterConstruction();
  void BeforeDestruction();
  // From the back end, once the window has been closed: the main window's close ends the
  // application's loop.
  void Closed();

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;

 private:
  bool created_ = false;
  bool destroyed_ = false;
};

struct FormDeleter {
  void operator()(TForm* form) const {
    form->BeforeDestruction();
    delete form;
  }
};

template <class T>
using FormPtr = std::unique_ptr<T, FormDeleter>;

// Builds a form without an owner, fires its OnCreate, and fires OnDestroy when released.
template <class T>
FormPtr<T> MakeForm() {
  FormPtr<T> form(new T(nullptr));
  form->AfterConstruction();
  return form;
}

}  // namespace fw
