#include "Form.h"

#include <map>
#include <set>
#include <vector>

#include "Application.h"
#include "Native.h"

namespace fw {

namespace {

constexpr wchar_t kFormClass[] = L"TForm";
// A dialog frame and a caption bar, and nothing in it: no system menu, no buttons.
constexpr DWORD kFormStyle = WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
constexpr DWORD kFormExStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT;

// The outer size for the layout's client size at this DPI.
SIZE OuterSize(const TNativeControl& native, UINT dpi) {
  RECT r{0, 0, ::MulDiv(native.width, static_cast<int>(dpi), 96),
         ::MulDiv(native.height, static_cast<int>(dpi), 96)};
  ::AdjustWindowRectExForDpi(&r, kFormStyle, FALSE, kFormExStyle, dpi);
  return {r.right - r.left, r.bottom - r.top};
}

void FocusFirst(HWND form, TNativeControl& native) {
  HWND target = native.lastFocus;
  if (target == nullptr || !::IsWindow(target) || !::IsChild(form, target))
    target = ::GetNextDlgTabItem(form, nullptr, FALSE);
  ::SetFocus(target != nullptr ? target : form);
}

LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TNativeControl* native = TNativeControl::Of(window);
  if (native == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  LRESULT result = 0;
  if (win32::RouteFromChild(message, wParam, lParam, result)) return result;
  if (native->control == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  auto& form = static_cast<TForm&>(*native->control);
  switch (message) {
    case WM_CLOSE:
      form.Close();
      return 0;
    case WM_COMMAND:
      // OK and Cancel of the dialog keys (Enter, Escape): the form has no default button
      // and Escape does not close it.
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = ::GetFocus();
        if (focus != nullptr && ::IsChild(window, focus)) native->lastFocus = focus;
      } else if (!HIWORD(wParam)) {
        FocusFirst(window, *native);
      }
      return 0;
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      const SIZE size = OuterSize(*native, HIWORD(wParam));
      ::SetWindowPos(window, nullptr, suggested->left, suggested->top, size.cx, size.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      native->Refresh(true);
      win32::ApplyIcons(window);
      return 0;
    }
    default:
      return ::DefWindowProcW(window, message, wParam, lParam);
  }
}

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return win32::Guarded([&] { return OnMessage(window, message, wParam, lParam); });
}

std::unique_ptr<TNativeControl> NewForm() {
  win32::EnsureClass(kFormClass, FormProc, ::GetSysColorBrush(COLOR_BTNFACE));
  return std::make_unique<TNativeControl>(TNativeControl::Kind::Form, kFormClass, kFormStyle,
                                          kFormExStyle);
}

RECT WindowRect(const TControl* form) {
  RECT r{};
  ::GetWindowRect(HandleOf(form), &r);
  return r;
}

}  // namespace

TForm::TForm(TComponent* AOwner) : TControl(AOwner, NewForm()) {
  win32::ApplyIcons(HandleOf(this));
}

TForm::~TForm() = default;

std::string TForm::Caption() const {
  return win32::WindowText(HandleOf(this));
}
void TForm::SetCaption(const std::string& text) {
  ::SetWindowTextW(HandleOf(this), win32::Wide(text).c_str());
}

void TForm::SetClientSize(int width, int height) {
  TNativeControl& native = Native();
  native.width = width;
  native.height = height;
  const SIZE size = OuterSize(native, native.Dpi());
  ::SetWindowPos(HandleOf(this), nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
int TForm::ClientWidth() const {
  return Native().width;
}
int TForm::ClientHeight() const {
  return Native().height;
}

int TForm::Width() const {
  const RECT r = WindowRect(this);
  return Native().Unscale(r.right - r.left);
}
int TForm::Height() const {
  const RECT r = WindowRect(this);
  return Native().Unscale(r.bottom - r.top);
}
int TForm::Left() const {
  return Native().Unscale(WindowRect(this).left);
}
int TForm::Top() const {
  return Native().Unscale(WindowRect(this).top);
}
void TForm::SetLeft(int value) {
  ::SetWindowPos(HandleOf(this), nullptr, Native().Scale(value), WindowRect(this).top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
void TForm::SetTop(int value) {
  ::SetWindowPos(HandleOf(this), nullptr, WindowRect(this).left, Native().Scale(value), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The dialog keys go through the windows in their z-order, into panels (which are control
// parents): each control, and each panel on the way to it, comes right behind the one
// placed before it in the same parent.
void TForm::SetTabOrder(std::initializer_list<TControl*> controls) {
  HWND form = HandleOf(this);
  std::map<HWND, HWND> lastInParent;
  std::set<HWND> placed;
  for (TControl* control : controls) {
    std::vector<HWND> path;
    for (HWND w = HandleOf(control); w != nullptr && w != form; w = ::GetParent(w))
      path.push_back(w);
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
      if (!placed.insert(*it).second) continue;
      HWND parent = ::GetParent(*it);
      const auto last = lastInParent.find(parent);
      ::SetWindowPos(*it, last != lastInParent.end() ? last->second : HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      lastInParent[parent] = *it;
    }
  }
}

void TForm::Show() {
  win32::MakePendingWindows();
  ::ShowWindow(HandleOf(this), SW_SHOWNORMAL);
}

void TForm::ShowNormalInFront() {
  win32::MakePendingWindows();
  HWND window = HandleOf(this);
  ::ShowWindow(window, ::IsIconic(window) ? SW_RESTORE : SW_SHOWNORMAL);
  ::BringWindowToTop(window);
  ::SetForegroundWindow(window);
}

void TForm::Close() {
  ::ShowWindow(HandleOf(this), SW_HIDE);
  Closed();
}

bool TForm::Visible() const {
  return ::IsWindowVisible(HandleOf(this)) != FALSE;
}

}  // namespace fw
