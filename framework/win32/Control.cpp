#include "Control.h"

#include "Accessible.h"
#include "Native.h"

namespace fw {

TControl::TControl(TComponent* AOwner, std::unique_ptr<TNativeControl> native)
    : TComponent(AOwner), native_(std::move(native)) {
  native_->control = this;
}

TControl::~TControl() = default;

void TControl::SetParent(TControl* parent) {
  parent_ = parent;
  native_->parentNative = parent != nullptr ? &parent->Native() : nullptr;
  if (!native_->HasWindow()) return;  // made there, when it is needed
  HWND target = parent != nullptr ? HandleOf(parent) : win32::ParkingWindow();
  // Moving a window between parents costs Wine a millisecond: not when it is there already,
  // where it was made last in the z-order. The Tab key follows that order: controls take
  // it in the order they were placed, until the form sets another.
  if (::GetParent(HandleOf(this)) != target) {
    ::SetParent(HandleOf(this), target);
    ::SetWindowPos(HandleOf(this), HWND_BOTTOM, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  native_->Refresh();  // the new parent's font and DPI
}

void TControl::SetEnabled(bool value) {
  enabled_ = value;
  ::EnableWindow(HandleOf(this), value ? TRUE : FALSE);
}

int TControl::Left() const {
  return native_->left;
}
int TControl::Top() const {
  return native_->top;
}
int TControl::Width() const {
  return native_->width;
}
int TControl::Height() const {
  return native_->height;
}

void TControl::SetBounds(int left, int top, int width, int height) {
  native_->left = left;
  native_->top = top;
  native_->width = width;
  native_->height = height;
  native_->placed = true;
  native_->ApplyBounds();
}

void TControl::SetFont(const TFont& font) {
  native_->ownFont = font;
  native_->Refresh();
}

std::string TControl::AccessibleName() const {
  return native_->accessibleName;
}

void TControl::SetAccessibleName(const std::string& name) {
  native_->accessibleName = name;
  win32::SetAccessibleName(HandleOf(this), name);
}

}  // namespace fw
