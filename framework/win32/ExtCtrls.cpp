#include "ExtCtrls.h"

#include "Native.h"

namespace fw {

namespace {

constexpr wchar_t kPanelClass[] = L"TPanel";

LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // Its children tell it, not the form; each hears of what it sent itself.
  if (win32::RouteFromChild(message, wParam, lParam, result)) return result;
  if (message == WM_CTLCOLORSTATIC || message == WM_CTLCOLORBTN || message == WM_CTLCOLOREDIT ||
      message == WM_CTLCOLORLISTBOX)
    return ::SendMessageW(::GetParent(window), message, wParam, lParam);
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(window, &paint);
    RECT r;
    ::GetClientRect(window, &r);
    ::DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);  // one pixel, raised
    ::EndPaint(window, &paint);
    return 0;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return win32::Guarded([&] { return OnMessage(window, message, wParam, lParam); });
}

std::unique_ptr<TNativeControl> NewPanel() {
  win32::EnsureClass(kPanelClass, PanelProc, ::GetSysColorBrush(COLOR_BTNFACE));
  return std::make_unique<TNativeControl>(TNativeControl::Kind::Panel, kPanelClass,
                                          WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                                          WS_EX_CONTROLPARENT);
}

}  // namespace

TPanel::TPanel(TComponent* AOwner) : TControl(AOwner, NewPanel()) {}

}  // namespace fw
