#include "Native.h"

#include <atomic>
#include <map>
#include <tuple>
#include <vector>

#include "Application.h"
#include "Utf16.h"

namespace fw {

namespace {

constexpr wchar_t kControlProperty[] = L"fw.TNativeControl";
constexpr wchar_t kParkingClass[] = L"TParkingWindow";
// Child ids stay clear of IDOK and IDCANCEL, which the dialog keys send.
std::atomic<int> nextId{100};

// One font object for each face, size and weight, shared by the controls that draw in it:
// a window's controls ask for the same two or three, over and over while it is built, and
// under Wine each new one costs a search through the system's fonts.
HFONT SharedFont(const TFont& font, int pixels) {
  using Key = std::tuple<std::string, int, bool>;
  static std::map<Key, win32::UniqueFont> fonts;
  win32::UniqueFont& entry = fonts[Key{font.Name, pixels, font.Bold}];
  if (!entry)
    entry.Reset(::CreateFontW(-pixels, 0, 0, 0, font.Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE,
                              FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                              DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                              win32::Wide(font.Name).c_str()));
  return entry.Get();
}

// The controls whose window is not made yet, in the order they were made.
std::vector<TNativeControl*>& Pending() {
  static std::vector<TNativeControl*> pending;
  return pending;
}

win32::UniqueWindow& Parking() {
  static win32::UniqueWindow parking;
  return parking;
}

}  // namespace

TNativeControl::TNativeControl(Kind kind, const wchar_t* className, DWORD style, DWORD exStyle)
    : kind(kind),
      className_(className),
      style_(style),
      exStyle_(exStyle),
      id_(kind == Kind::Form ? 0 : nextId++) {
  if (kind == Kind::Form) {
    MakeWindow();
  } else {
    Pending().push_back(this);
  }
}

TNativeControl::~TNativeControl() {
  if (!window_) {
    std::erase(Pending(), this);
    return;
  }
  // Gone already when its parent's window took it along.
  HWND window = window_.Get();
  if (::IsWindow(window) && ::GetPropW(window, kControlProperty) == this) {
    ::RemovePropW(window, kControlProperty);
  } else {
    window_.Release();
  }
}

void TNativeControl::MakeWindow() {
  const bool form = kind == Kind::Form;
  HWND parent = form           ? win32::ApplicationWindow()
                : parentNative ? parentNative->Handle()
                               : win32::ParkingWindow();
  // Made in its place when it has one; a label's size comes with its text.
  RECT r{0, 0, 0, 0};
  const bool inPlace = !form && placed && kind != Kind::Label && parentNative != nullptr;
  if (inPlace) {
    const auto scale = [dpi = static_cast<int>(parentNative->Dpi())](int v) {
      return ::MulDiv(v, dpi, 96);
    };
    r = {scale(left), scale(top), scale(width),
         kind == Kind::ComboBox ? scale(height) + scale(200) : scale(height)};
  }
  window_.Reset(::CreateWindowExW(exStyle_, className_.c_str(), L"", style_ | (form ? 0 : WS_CHILD),
                                  r.left, r.top, r.right, r.bottom, parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_)),
                                  win32::Instance(), nullptr));
  if (!window_) throw std::runtime_error("CreateWindowEx failed");
  std::erase(Pending(), this);
  ::SetPropW(window_.Get(), kControlProperty, this);
  if (onMade) onMade(window_.Get());
  if (form) {
    Refresh();
    return;
  }
  ApplyFont();
  if (kind == Kind::Label || (placed && !inPlace)) {
    ApplyBounds();
  } else if (inPlace && kind == Kind::ComboBox) {
    FitSelectionField(Scale(height));
  }
}

TNativeControl* TNativeControl::Of(HWND window) noexcept {
  if (window == nullptr) return nullptr;
  return static_cast<TNativeControl*>(::GetPropW(window, kControlProperty));
}

UINT TNativeControl::Dpi() const noexcept {
  if (!window_) return parentNative != nullptr ? parentNative->Dpi() : 96;
  const UINT dpi = ::GetDpiForWindow(::GetAncestor(window_.Get(), GA_ROOT));
  return dpi != 0 ? dpi : 96;
}

TFont TNativeControl::EffectiveFont() const {
  if (ownFont) return *ownFont;
  const TNativeControl* parent =
      window_ ? Of(::GetAncestor(window_.Get(), GA_PARENT)) : parentNative;
  return parent != nullptr ? parent->EffectiveFont() : TFont{};
}

bool TNativeControl::ApplyFont() {
  const TFont wanted = EffectiveFont();
  HFONT font = SharedFont(wanted, Scale(wanted.Height));
  if (font == nullptr || font == font_) return false;
  // Redrawn at once only when it shows: a window being built is drawn once, when shown.
  ::SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font),
                 ::IsWindowVisible(Handle()) ? TRUE : FALSE);
  font_ = font;
  return true;
}

void TNativeControl::ApplyBounds() {
  // A label's size follows its text wherever it is; another control has none until placed.
  // Without a window yet, the window is made in its place.
  if (!window_ || (!placed && kind != Kind::Label)) return;
  const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  switch (kind) {
    case Kind::Form:
      return;  // its size is the client size's, its place the form's own
    case Kind::Label: {
      // Sized to the text in its font, as drawn.
      const std::wstring text = win32::Wide(win32::WindowText(Handle()));
      HDC dc = ::GetDC(Handle());
      HGDIOBJ old = ::SelectObject(dc, font_);
      RECT r{0, 0, 0, 0};
      ::DrawTextW(dc, text.empty() ? L" " : text.c_str(), -1, &r,
                  DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
      if (text.empty()) r.right = 0;
      ::SelectObject(dc, old);
      ::ReleaseDC(Handle(), dc);
      width = Unscale(r.right);
      height = Unscale(r.bottom);
      if (placed)
        ::SetWindowPos(Handle(), nullptr, Scale(left), Scale(top), r.right, r.bottom, flags);
      return;
    }
    case Kind::ComboBox: {
      // The height given is the list's when it drops; the closed box takes the height of its
      // selection field, which is made to fit the layout's.
      const int closed = Scale(height);
      ::SetWindowPos(Handle(), nullptr, Scale(left), Scale(top), Scale(width), closed + Scale(200),
                     flags);
      FitSelectionField(closed);
      return;
    }
    default:
      ::SetWindowPos(Handle(), nullptr, Scale(left), Scale(top), Scale(width), Scale(height),
                     flags);
      return;
  }
}

void TNativeControl::FitSelectionField(int closed) {
  LRESULT field = ::SendMessageW(Handle(), CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
  if (field == CB_ERR) return;
  // Corrected by what the box came out at, not by what CB_GETITEMHEIGHT says: Wine's field
  // is two pixels taller than the height CB_SETITEMHEIGHT was given, and it answers with
  // the taller one.
  for (int i = 0; i < 3; ++i) {
    RECT r;
    ::GetWindowRect(Handle(), &r);
    const int off = closed - (r.bottom - r.top);
    if (off == 0 || field + off <= 0) return;
    field += off;
    ::SendMessageW(Handle(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
  }
}

void TNativeControl::Refresh(bool dpiChanged) {
  if (!window_) return;  // it gets its font when it is made
  // A window keeps its place in a new parent: what follows the font (a label's size, a
  // list's field) or the pixel density is done again, not the rest.
  if (ApplyFont() || dpiChanged) ApplyBounds();
  std::vector<HWND> children;
  for (HWND child = ::GetWindow(Handle(), GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT))
    children.push_back(child);
  for (HWND child : children)
    if (TNativeControl* native = Of(child)) native->Refresh(dpiChanged);
}

namespace win32 {

std::wstring Wide(const std::string& text) {
  return nxr4::Wide(text);
}
std::string Narrow(const std::wstring& text) {
  return nxr4::Narrow(text);
}

std::string WindowText(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  if (length <= 0) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int got = ::GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return Narrow(text);
}

HINSTANCE Instance() noexcept {
  return ::GetModuleHandleW(nullptr);
}

void EnsureClass(const wchar_t* name, WNDPROC proc, HBRUSH background) {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  if (::GetClassInfoExW(Instance(), name, &existing)) return;
  WNDCLASSEXW c{};
  c.cbSize = sizeof c;
  c.style = CS_DBLCLKS;
  c.lpfnWndProc = proc;
  c.hInstance = Instance();
  c.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  c.hbrBackground = background;
  c.lpszClassName = name;
  ::RegisterClassExW(&c);
}

void MakePendingWindows() {
  const std::vector<TNativeControl*> pending = Pending();
  for (TNativeControl* control : pending)
    if (control->parentNative != nullptr && !control->HasWindow()) control->Handle();
}

HWND ParkingWindow() {
  win32::UniqueWindow& parking = Parking();
  if (!::IsWindow(parking.Get())) {
    parking.Release();
    EnsureClass(kParkingClass, ::DefWindowProcW, nullptr);
    parking.Reset(::CreateWindowExW(WS_EX_TOOLWINDOW, kParkingClass, L"", WS_POPUP, 0, 0, 0, 0,
                                    nullptr, nullptr, Instance(), nullptr));
  }
  return parking.Get();
}

bool RouteFromChild(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (message != WM_COMMAND || lParam == 0) return false;
  TNativeControl* child = TNativeControl::Of(reinterpret_cast<HWND>(lParam));
  if (child == nullptr) return false;
  if (child->onCommand) child->onCommand(HIWORD(wParam));
  result = 0;
  return true;
}

void ReportEscaped(const std::exception& error) noexcept {
  try {
    if (Application != nullptr) {
      Application->HandleException(error);
      return;
    }
  } catch (...) {
  }
  ::OutputDebugStringA(error.what());
}

}  // namespace win32
}  // namespace fw
