#include "Application.h"

#include <map>
#include <utility>

#include "Form.h"
#include "Native.h"

#include <commctrl.h>
#include "WaitHook.h"

namespace fw {

namespace {

constexpr wchar_t kApplicationClass[] = L"TApplication";
// Posted to the application window once it has been activated: the main window takes over.
constexpr UINT kBringMainForward = WM_APP + 1;

HWND applicationWindow = nullptr;
DWORD uiThread = 0;

// The program's icon, loaded once for each DPI a window asked at.
struct Icons {
  std::wstring resource;
  bool numbered = false;
  WORD number = 0;
  std::map<UINT, std::pair<win32::UniqueIcon, win32::UniqueIcon>> loaded;

  HICON Load(int size) const {
    const wchar_t* name = numbered ? MAKEINTRESOURCEW(number) : resource.c_str();
    return static_cast<HICON>(
        ::LoadImageW(win32::Instance(), name, IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
  }
};
Icons icons;

bool IsForm(HWND window) {
  const TNativeControl* native = TNativeControl::Of(window);
  return native != nullptr && native->kind == TNativeControl::Kind::Form;
}

// One message of the loop: the dialog keys (Tab, arrows) go to the form they were typed in.
void Deliver(MSG& message) {
  HWND root = message.hwnd != nullptr ? ::GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  if (root != nullptr && IsForm(root) && ::IsDialogMessageW(root, &message)) return;
  ::TranslateMessage(&message);
  ::DispatchMessageW(&message);
}

// While a handler waits on a device: paint, and answer what other programs send (the
// system's "are you alive" among them). Clicks, keys and timers wait for the handler to
// end, as they would without this.
void KeepWindowsAlive() {
  if (::GetCurrentThreadId() != uiThread) return;
  MSG message;
  for (int i = 0; i < 64 && ::PeekMessageW(&message, nullptr, 0, 0,
                                           PM_REMOVE | PM_QS_PAINT | PM_QS_SENDMESSAGE);
       ++i) {
    if (message.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    ::DispatchMessageW(&message);
  }
}

LRESULT OnApplicationMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TForm* main = Application != nullptr ? Application->MainForm() : nullptr;
  switch (message) {
    case WM_ACTIVATE:
      // Someone (a second start) made the program's window the active one.
      if (LOWORD(wParam) != WA_INACTIVE) ::PostMessageW(window, kBringMainForward, 0, 0);
      return 0;
    case kBringMainForward:
      if (main != nullptr && main->Visible()) main->ShowNormalInFront();
      return 0;
    case WM_CLOSE:
      if (main != nullptr) main->Close();
      return 0;
    default:
      return ::DefWindowProcW(window, message, wParam, lParam);
  }
}

LRESULT CALLBACK ApplicationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return win32::Guarded([&] { return OnApplicationMessage(window, message, wParam, lParam); });
}

void UseMonitorDpi() {
  if (::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) return;
  if (::GetLastError() == ERROR_ACCESS_DENIED) return;  // set already, by the manifest
  if (::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE)) return;
  ::SetProcessDPIAware();
}

}  // namespace

class TApplication::Native {
 public:
  win32::UniqueWindow window;
};

namespace win32 {

HWND ApplicationWindow() noexcept {
  return applicationWindow;
}

void ApplyIcons(HWND window) {
  if (icons.resource.empty() && !icons.numbered) return;
  const UINT dpi = ::GetDpiForWindow(window) != 0 ? ::GetDpiForWindow(window) : 96;
  auto& pair = icons.loaded[dpi];
  if (!pair.first) pair.first.Reset(icons.Load(::GetSystemMetricsForDpi(SM_CXICON, dpi)));
  if (!pair.second) pair.second.Reset(icons.Load(::GetSystemMetricsForDpi(SM_CXSMICON, dpi)));
  if (pair.first)
    ::SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(pair.first.Get()));
  if (pair.second)
    ::SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(pair.second.Get()));
}

}  // namespace win32

TApplication::TApplication() : TComponent(nullptr) {
  Application = this;
}

TApplication::~TApplication() {
  DestroyOwned();
  if (native_) {
    SetWaitHook(nullptr);
    applicationWindow = nullptr;
  }
  titleChanged_ = nullptr;
  native_.reset();
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
  if (native_) return;
  UseMonitorDpi();
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&controls);
  win32::EnsureClass(kApplicationClass, ApplicationProc, nullptr);

  native_ = std::make_unique<Native>();
  // No size, at the middle of the screen: it stands for the program (the task bar, the
  // search for a running copy by its title) and owns the forms.
  native_->window.Reset(::CreateWindowExW(
      0, kApplicationClass, win32::Wide(title_).c_str(), WS_POPUP | WS_CLIPSIBLINGS,
      ::GetSystemMetrics(SM_CXSCREEN) / 2, ::GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr,
      nullptr, win32::Instance(), nullptr));
  applicationWindow = native_->window.Get();
  titleChanged_ = [this] {
    if (native_) ::SetWindowTextW(native_->window.Get(), win32::Wide(title_).c_str());
  };
  uiThread = ::GetCurrentThreadId();
  SetWaitHook(KeepWindowsAlive);
}

void TApplication::Initialize(int&, char**) {
  Initialize();
}

void TApplication::SetIcon(std::initializer_list<const char*> pictures) {
  if (pictures.size() == 0) return;
  const std::string name = *pictures.begin();
  icons.loaded.clear();
  icons.numbered = !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
  icons.number = icons.numbered ? static_cast<WORD>(std::stoi(name)) : 0;
  icons.resource = win32::Wide(name);
  if (native_) win32::ApplyIcons(native_->window.Get());
  for (std::size_t i = 0; i < ComponentCount(); ++i)
    if (auto* form = dynamic_cast<TForm*>(Components(i))) win32::ApplyIcons(HandleOf(form));
}

void TApplication::Run() {
  if (terminated_) return;
  if (native_) ::ShowWindow(native_->window.Get(), SW_SHOWNA);
  if (mainForm_ != nullptr) {
    mainForm_->Show();
    ::SetForegroundWindow(HandleOf(mainForm_));
  }
  MSG message;
  while (!terminated_) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    if (got == 0 || got == -1) break;
    Deliver(message);
  }
}

void TApplication::Terminate() {
  terminated_ = true;
  // Wakes the loop, which then sees that it is over.
  ::PostThreadMessageW(::GetCurrentThreadId(), WM_NULL, 0, 0);
}

void TApplication::ProcessMessages() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    Deliver(message);
  }
}

}  // namespace fw
