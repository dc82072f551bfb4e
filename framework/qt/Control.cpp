/*
 * Passes a control's calls on to the one Qt widget it owns, which WidgetOf looks up each time.
 * Position, size, font and accessible name are held by the widget alone, while the parent and the
 * enabled flag are also stored in the control.
 */
#include "Control.h"

#include "Native.h"
#include "QtFont.h"

namespace fw {

TControl::TControl(TComponent* AOwner, std::unique_ptr<TNativeControl> native)
    : TComponent(AOwner), native_(std::move(native)) {}

TControl::~TControl() = default;

void TControl::SetParent(TControl* parent) {
  parent_ = parent;
  // Qt hides a widget when its parent changes, so without the show below a control given a new
  // parent would stay invisible.
  WidgetOf(this)->setParent(parent != nullptr ? WidgetOf(parent) : nullptr);
  if (parent != nullptr) WidgetOf(this)->show();  // shown together with its parent
}

void TControl::SetEnabled(bool value) {
  enabled_ = value;
  WidgetOf(this)->setEnabled(value);
}

int TControl::Left() const {
  return WidgetOf(this)->x();
}
int TControl::Top() const {
  return WidgetOf(this)->y();
}
int TControl::Width() const {
  return WidgetOf(this)->width();
}
int TControl::Height() const {
  return WidgetOf(this)->height();
}

void TControl::SetBounds(int left, int top, int width, int height) {
  WidgetOf(this)->setGeometry(left, top, width, height);
}

void TControl::SetFont(const TFont& font) {
  WidgetOf(this)->setFont(ToQFont(font));
}

std::string TControl::AccessibleName() const {
  return WidgetOf(this)->accessibleName().toStdString();
}
void TControl::SetAccessibleName(const std::string& name) {
  WidgetOf(this)->setAccessibleName(QString::fromStdString(name));
}

}  // namespace fw
