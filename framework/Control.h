#pragma once

#include <functional>
#include <memory>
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

// The window system's own control behind a TControl; each back end defines it.
class TNativeControl;

// A visible control: a component that wraps one control of the window system, which goes
// with it.
class TControl : public TComponent {
 public:
  ~TControl() override;

  // Places the control inside another one (a form or a panel).
  void SetParent(TControl* parent);
  TControl* Parent() const noexcept { return parent_; }

  bool Enabled() const noexcept { return enabled_; }
  void SetEnabled(bool value);

  // In the parent's client area, in the layout's pixels (96 per inch).
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetBounds(int left, int top, int width, int height);

  void SetFont(const TFont& font);

  // What a screen reader speaks for the control; empty: what the system finds (a caption).
  std::string AccessibleName() const;
  void SetAccessibleName(const std::string& name);

  TNativeControl& Native() const noexcept { return *native_; }

 protected:
  TControl(TComponent* AOwner, std::unique_ptr<TNativeControl> native);

  // Runs a handler the way the message loop does: what escapes it is reported.
  void Dispatch(const TNotifyEvent& handler);

 private:
  std::unique_ptr<TNativeControl> native_;
  TControl* parent_ = nullptr;
  bool enabled_ = true;
};

}  // namespace fw
