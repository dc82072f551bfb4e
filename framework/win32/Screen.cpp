#include "Screen.h"

#include <windows.h>

namespace fw {

namespace {
TScreen theScreen;

// The primary display in the layout's pixels (96 per inch), as the forms count theirs.
int Layout(int pixels) {
  const UINT dpi = ::GetDpiForSystem();
  return ::MulDiv(pixels, 96, dpi != 0 ? static_cast<int>(dpi) : 96);
}
}  // namespace

TScreen* const Screen = &theScreen;

int TScreen::Width() const {
  return forced_ ? forced_->width : Layout(::GetSystemMetrics(SM_CXSCREEN));
}
int TScreen::Height() const {
  return forced_ ? forced_->height : Layout(::GetSystemMetrics(SM_CYSCREEN));
}

}  // namespace fw
