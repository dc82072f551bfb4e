#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "Control.h"
#include "FrameExtents.h"

namespace fw {

// On Qt a control is one widget; a form's widget is its window.
class TNativeControl {
 public:
  explicit TNativeControl(QWidget* widget) : widget(widget) {}
  ~TNativeControl() { delete widget.data(); }
  TNativeControl(const TNativeControl&) = delete;
  TNativeControl& operator=(const TNativeControl&) = delete;

  // Gone already when its Qt parent took it first.
  QPointer<QWidget> widget;
  // A form's frame as the manager announced it, while the window has never been shown.
  bool frameAsked = false;
  std::optional<TFrameExtents> announcedFrame;
};

// The widget of a control, for the back end and for tests that work through Qt.
inline QWidget* WidgetOf(const TControl* control) {
  return control->Native().widget.data();
}
template <class T, class D>
QWidget* WidgetOf(const std::unique_ptr<T, D>& control) {
  return WidgetOf(control.get());
}

}  // namespace fw
