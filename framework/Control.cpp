/*
 * Carries a control's operations over to the Qt widget it wraps; position and size are not stored
 * here but read back from the widget.
 */
#include "Control.h"

#include "Application.h"

namespace fw {

TControl::TControl(TComponent* AOwner, QWidget* widget) : TComponent(AOwner), widget_(widget) {}

TControl::~TControl() {
  delete widget_.data();
}

void TControl::SetParent(TControl* parent) {
  parent_ = parent;
  widget_->setParent(parent != nullptr ? parent->Widget() : nullptr);
  // Qt hides a widget when its parent changes, so it has to be shown again. The owner, which
  // decides when the control is deleted, stays the same.
  if (parent != nullptr) widget_->show();  // shown together with its parent
}

void TControl::SetEnabled(bool value) {
  // Kept apart from the widget's state, which also reads as disabled while a parent is disabled.
  enabled_ = value;
  widget_->setEnabled(value);
}

int TControl::Left() const {
  return widget_->x();
}
int TControl::Top() const {
  return widget_->y();
}
int TControl::Width() const {
  return widget_->width();
}
int TControl::Height() const {
  return widget_->height();
}

void TControl::SetBounds(int left, int top, int width, int height) {
  widget_->setGeometry(left, top, width, height);
}

void TControl::SetFont(const TFont& font) {
  widget_->setFont(ToQFont(font));
}

std::string TControl::AccessibleName() const {
  return widget_->accessibleName().toStdString();
}
void TControl::SetAccessibleName(const std::string& name) {
  widget_->setAccessibleName(QString::fromStdString(name));
}

void TControl::Dispatch(const TNotifyEvent& handler) {
  if (handler) DispatchEvent([&] { handler(this); });
}

}  // namespace fw
