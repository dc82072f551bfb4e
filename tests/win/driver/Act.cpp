/*
 * Acts on other programs' windows and answers with a JSON object: "ok", and "error" when refused.
 * Click, Select and SetText address one control by window message and need no foreground; Mouse,
 * Keys and Type inject input through SendInput, which lands wherever the pointer or the keyboard
 * focus is, so BringForward comes before typing. For a posted click or injected input "ok" means
 * queued, not handled, and the caller has to wait for the effect separately.
 */
#include "Act.h"

#include <map>
#include <thread>

#include "UniqueHandle.h"
#include "Utf16.h"

namespace windrive {

namespace {

// Long enough for a program busy painting, short enough to tell one that never takes it.
constexpr ULONGLONG kForwardMs = 5000;

Json Refused(const std::string& why) {
  return {{"ok", false}, {"error", why}};
}

Json Done() {
  return {{"ok", true}};
}

double MsBetween(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  ::QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) /
         static_cast<double>(frequency.QuadPart);
}

// A control the user can reach: it and every window above it shown and enabled.
std::string Unreachable(HWND control) {
  if (!::IsWindow(control)) return "no such window";
  // Up to its top-level window, not on to that one's owner (GetParent would go there).
  for (HWND w = control;; w = ::GetAncestor(w, GA_PARENT)) {
    if (!::IsWindowVisible(w)) return "not visible";
    // IsWindowEnabled looks at the window's own flag alone, which is why the loop asks each
    // ancestor: a button in a disabled dialog still counts as enabled itself.
    if (!::IsWindowEnabled(w)) return w == control ? "disabled" : "its window is disabled";
    if ((::GetWindowLongW(w, GWL_STYLE) & WS_CHILD) == 0) return {};
  }
}

INPUT KeyInput(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return in;
}

// SendInput returns how many events it inserted, and fewer than asked counts as failure. One call
// for the whole batch keeps other input from slipping in between.
bool SendAll(std::vector<INPUT>& inputs) {
  return ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) ==
         inputs.size();
}

LRESULT CALLBACK OwnWindowProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  return ::DefWindowProcW(hwnd, message, w, l);
}

}  // namespace

Json Click(HWND control) {
  if (const std::string why = Unreachable(control); !why.empty()) return Refused(why);
  if (ClassOf(control) != "Button") return Refused("not a button");
  if (!::PostMessageW(control, BM_CLICK, 0, 0)) return Refused("PostMessage failed");
  return Done();
}

Json Mouse(HWND control) {
  if (const std::string why = Unreachable(control); !why.empty()) return Refused(why);
  RECT r{};
  ::GetWindowRect(control, &r);
  const int x = (r.left + r.right) / 2;
  const int y = (r.top + r.bottom) / 2;
  const int width = ::GetSystemMetrics(SM_CXSCREEN);
  const int height = ::GetSystemMetrics(SM_CYSCREEN);
  std::vector<INPUT> inputs(3);
  for (auto& in : inputs) {
    in.type = INPUT_MOUSE;
    // Absolute positions run from 0 to 65535 across the primary screen: at a width of 1920, x 960
    // becomes 32768. The LL keeps the product out of 32-bit overflow, which x 32768 would reach.
    in.mi.dx = static_cast<LONG>((x * 65536LL + width / 2) / width);
    in.mi.dy = static_cast<LONG>((y * 65536LL + height / 2) / height);
  }
  inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
  inputs[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
  if (!SendAll(inputs)) return Refused("SendInput failed");
  return {{"ok", true}, {"at", Json::array({x, y})}};
}

Json Select(HWND combo, int index) {
  if (const std::string why = Unreachable(combo); !why.empty()) return Refused(why);
  if (ClassOf(combo) != "ComboBox") return Refused("not a combo box");
  DWORD_PTR result = 0;
  if (!::SendMessageTimeoutW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0, SMTO_ABORTIFHUNG,
                             2000, &result))
    return Refused("no answer");
  // CB_SETCURSEL answers the index it chose or CB_ERR, -1: index 5 in a list of three comes back
  // as -1 and is refused. The cast restores the sign.
  if (static_cast<LRESULT>(result) != index) return Refused("no such entry");
  // CB_SETCURSEL alone sends no CBN_SELCHANGE, so the parent's handler would not run without this.
  // WM_COMMAND carries the control's ID in the low word, the notification in the high word and the
  // control's handle in lParam.
  const WPARAM notice = MAKEWPARAM(::GetDlgCtrlID(combo), CBN_SELCHANGE);
  ::PostMessageW(::GetParent(combo), WM_COMMAND, notice, reinterpret_cast<LPARAM>(combo));
  return Done();
}

Json SetText(HWND control, const std::string& text) {
  if (const std::string why = Unreachable(control); !why.empty()) return Refused(why);
  const std::wstring wide = nxr4::Wide(text);
  DWORD_PTR result = 0;
  // The system carries WM_SETTEXT's string over to the other process, so a pointer into this one
  // works there.
  if (!::SendMessageTimeoutW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()),
                             SMTO_ABORTIFHUNG, 2000, &result))
    return Refused("no answer");
  return result ? Done() : Refused("WM_SETTEXT refused");
}

Json Keys(const std::vector<std::string>& keys) {
  static const std::map<std::string, WORD> named = {
      {"tab", VK_TAB},   {"enter", VK_RETURN}, {"space", VK_SPACE}, {"escape", VK_ESCAPE},
      {"up", VK_UP},     {"down", VK_DOWN},    {"home", VK_HOME},   {"end", VK_END},
      {"left", VK_LEFT}, {"right", VK_RIGHT},  {"f4", VK_F4},       {"delete", VK_DELETE},
      {"back", VK_BACK}};
  std::vector<INPUT> inputs;
  // Nothing is sent until all names are resolved, so one unknown key refuses the whole list with
  // no key pressed.
  for (std::string key : keys) {
    std::vector<WORD> held;
    // Each prefix is tried once, in this order, so modifiers are written shift, alt, ctrl:
    // "shift+ctrl+end" works, while "ctrl+shift+end" is left as "shift+end" and refused.
    for (const char* mod : {"shift+", "alt+", "ctrl+"}) {
      if (key.starts_with(mod)) {
        held.push_back(mod[0] == 's' ? VK_SHIFT : mod[0] == 'a' ? VK_MENU : VK_CONTROL);
        key.erase(0, std::string(mod).size());
      }
    }
    const auto it = named.find(key);
    if (it == named.end()) return Refused("no key named " + key);
    for (WORD m : held) inputs.push_back(KeyInput(m, false));
    inputs.push_back(KeyInput(it->second, false));
    inputs.push_back(KeyInput(it->second, true));
    // Released in reverse: shift+tab becomes shift down, tab down, tab up, shift up.
    for (auto m = held.rbegin(); m != held.rend(); ++m) inputs.push_back(KeyInput(*m, true));
  }
  if (!SendAll(inputs)) return Refused("SendInput failed");
  return Done();
}

Json Type(const std::string& text) {
  std::vector<INPUT> inputs;
  for (wchar_t c : nxr4::Wide(text)) {
    for (bool up : {false, true}) {
      INPUT in{};
      in.type = INPUT_KEYBOARD;
      // The scan code carries a UTF-16 unit, not a key, so the text needs no matching keyboard
      // layout. A character beyond 16 bits, such as 𠮷, takes two units and so four events.
      in.ki.wScan = c;
      in.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
      inputs.push_back(in);
    }
  }
  if (!inputs.empty() && !SendAll(inputs)) return Refused("SendInput failed");
  return Done();
}

Json BringForward(HWND top) {
  if (!::IsWindow(top)) return Refused("no such window");
  if (!::SetForegroundWindow(top)) return Refused("SetForegroundWindow refused");
  // Wine hands another process's window the activation in that process's turn; until then
  // the foreground is nobody's, and keys typed meanwhile would be lost.
  const ULONGLONG deadline = ::GetTickCount64() + kForwardMs;
  while (::GetForegroundWindow() != top) {
    if (::GetTickCount64() >= deadline) return Refused("not in the foreground in time");
    ::Sleep(2);
  }
  return Done();
}

Json Press(HWND box, const std::string& caption) {
  for (const Json& c : Controls(box)) {
    if (c["class"] == "Button" && c["text"] == caption) return Click(WindowOf(c["hwnd"]));
  }
  return Refused("no button " + caption);
}

Json Ping(HWND hwnd, UINT limitMs) {
  if (!::IsWindow(hwnd)) return Refused("no such window");
  LARGE_INTEGER start, end;
  DWORD_PTR result = 0;
  ::QueryPerformanceCounter(&start);
  const LRESULT answered =
      ::SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, limitMs, &result);
  ::QueryPerformanceCounter(&end);
  // "ok" holds even when the window stayed silent; only "answered" tells that, and "ms" is then
  // how long the wait lasted.
  return {{"ok", true}, {"answered", answered != 0}, {"ms", MsBetween(start, end)}};
}

Json OwnWindow() {
  static HWND own = nullptr;
  if (own == nullptr) {
    // Kept: the thread may set it after a slow start.
    static const nxr4::UniqueHandle ready(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // Its own thread, whose loop answers while the driver's main thread reads commands.
    std::thread([] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = OwnWindowProc;
      wc.hInstance = ::GetModuleHandleW(nullptr);
      wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
      wc.lpszClassName = L"windrive";
      ::RegisterClassW(&wc);
      // A window's messages go to the thread that created it, so creation and loop belong
      // together. The handle is stored before the event is set, so the waiting caller finds it, or
      // null if creation failed.
      own = ::CreateWindowExW(0, L"windrive", L"windrive", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                              200, 100, nullptr, nullptr, wc.hInstance, nullptr);
      ::SetEvent(ready.Get());
      MSG msg;
      while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
    }).detach();
    ::WaitForSingleObject(ready.Get(), 5000);
  }
  if (own == nullptr) return Refused("no window of its own");
  ::SetForegroundWindow(own);
  return {{"ok", true}, {"hwnd", HandleOf(own)}};
}

}  // namespace windrive
