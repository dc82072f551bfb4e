#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "Component.h"
#include "Font.h"

namespace fw {

// Handler of a notification; the sender is the control that raised it.
using TNotifyEvent = std::function<void(TComponent* Sender)>;

// Binds a member function of a form as an event handler.
template <class T>
TNotifyEvent Bind(T* object, void (T::*method)(TComponent*)) {
  return [object, method](TComponent* sender) { (object->*method)(sender); };
}

// A visible control: a component that wraps one Qt widget. The widget goes with the
// control, unless its Qt parent took it first.
class TControl : public TComponent {
 public:
  TControl(TComponent* AOwner, QWidget* widget);
  ~TControl() override;

  // Places the control inside another one (a form or a panel).
  void SetParent(TControl* parent);
  TControl* Parent() const noexcept { return parent_; }

  bool Enabled() const noexcept { return enabled_; }
  void SetEnabled(bool value);

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetBounds(int left, int top, int width, int height);

  void SetFont(const TFont& font);

  // What a screen reader speaks for the control; empty: what the toolkit finds (a caption).
  std::string AccessibleName() const;
  void SetAccessibleName(const std::string& name);

  QWidget* Widget() const noexcept { return widget_; }

 protected:
  // Runs a handler the way the message loop does: what escapes it is reported.
  void Dispatch(const TNotifyEvent& handler);

 private:
  QPointer<QWidget> widget_;
  TControl* parent_ = nullptr;
  bool enabled_ = true;
};

}  // namespace fw
