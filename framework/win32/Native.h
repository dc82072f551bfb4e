#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "Control.h"
#include "Font.h"
#include "Handles.h"

namespace fw {

// On Win32 a control is one window. What the framework knows of it (its place, its own
// font) is kept here in the layout's pixels at 96 per inch; the window gets them scaled to
// the pixels of the monitor it is on.
//
// A form's window is made at once. A control's is made when it is first needed (a text,
// an entry, a state to set, the form shown), so that a control given its parent and place
// first is made there, in one call: under Wine each later move costs a round trip to the
// server. Until then it has no window and its parent and place are only kept here.
class TNativeControl {
 public:
  enum class Kind { Form, Button, Edit, ComboBox, CheckBox, Label, Panel };

  // A control needed before it has a parent is made in a hidden parking window; a form is
  // a top-level window owned by the application window.
  TNativeControl(Kind kind, const wchar_t* className, DWORD style, DWORD exStyle);
  ~TNativeControl();
  TNativeControl(const TNativeControl&) = delete;
  TNativeControl& operator=(const TNativeControl&) = delete;

  static TNativeControl* Of(HWND window) noexcept;

  // The window, made now if it is not there yet.
  HWND Handle() const {
    if (!window_) const_cast<TNativeControl*>(this)->MakeWindow();
    return window_.Get();
  }
  bool HasWindow() const noexcept { return static_cast<bool>(window_); }
  UINT Dpi() const noexcept;
  int Scale(int value) const noexcept { return ::MulDiv(value, static_cast<int>(Dpi()), 96); }
  int Unscale(int value) const noexcept { return ::MulDiv(value, 96, static_cast<int>(Dpi())); }

  // The control's own font, else its parent's, else the framework's default.
  TFont EffectiveFont() const;
  HFONT Font() const noexcept { return font_; }

  // The font again, and the place where that changed it or the DPI did; then the same for
  // every child control.
  void Refresh(bool dpiChanged = false);
  void ApplyBounds();

  TControl* control = nullptr;  // set by the control once it is built
  const Kind kind;
  // In the parent's client area; for a label the size follows its text.
  int left = 0, top = 0, width = 0, height = 0;
  bool placed = false;  // bounds given: until then there is nothing to lay out
  std::optional<TFont> ownFont;
  std::string accessibleName;
  // A notification code the control sent to its parent (WM_COMMAND).
  std::function<void(WORD code)> onCommand;
  // A form's control that had the focus when the form last lost the activation.
  HWND lastFocus = nullptr;
  // The parent given before the window was made (null: none, or not yet).
  TNativeControl* parentNative = nullptr;
  // What the control does to its window once it is made.
  std::function<void(HWND)> onMade;

 private:
  bool ApplyFont();  // false when the window had that font already
  // A drop-down list's selection field, set so that the closed box is this high.
  void FitSelectionField(int closed);

  void MakeWindow();

  std::wstring className_;
  DWORD style_;
  DWORD exStyle_;
  int id_;
  win32::UniqueWindow window_;
  HFONT font_ = nullptr;  // one of the shared fonts, which outlive every window
};

// The control's window, for the back end and for tests that work through Win32.
inline HWND HandleOf(const TControl* control) {
  return control->Native().Handle();
}

namespace win32 {

std::wstring Wide(const std::string& text);
std::string Narrow(const std::wstring& text);
std::string WindowText(HWND window);

// Registers a window class of the program once; later calls do nothing.
void EnsureClass(const wchar_t* name, WNDPROC proc, HBRUSH background);
HINSTANCE Instance() noexcept;

// Where a control's window waits for its parent.
HWND ParkingWindow();
// Makes the windows of the controls that have a parent and none yet, in the order they
// were made: before a form is shown.
void MakePendingWindows();
// The application object's window, the owner of every form; null before Initialize.
HWND ApplicationWindow() noexcept;

// The program's icon on a window, big and small at its DPI's sizes, once it has one.
void ApplyIcons(HWND window);

// What a form or panel does with a message its child controls send it: a notification
// goes to the control that sent it. True when the message was one of those.
bool RouteFromChild(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

// Runs a window procedure's work so that no exception leaves it: what escapes goes to the
// application's default error handler.
void ReportEscaped(const std::exception& error) noexcept;
template <class Body>
LRESULT Guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::exception& error) {
    ReportEscaped(error);
  } catch (...) {
    ReportEscaped(std::runtime_error("unknown exception"));
  }
  return 0;
}

}  // namespace win32
}  // namespace fw
