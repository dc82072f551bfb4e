#include "Windows.h"

#include <algorithm>

#include "Utf16.h"

namespace windrive {

namespace {

// Long enough for a busy program, short enough that a hung one does not stall the test.
constexpr UINT kAnswerMs = 2000;

Json RectJson(const RECT& r) {
  return Json::array({r.left, r.top, r.right - r.left, r.bottom - r.top});
}

bool SendWithin(HWND hwnd, UINT message, WPARAM w, LPARAM l, DWORD_PTR& result) {
  return ::SendMessageTimeoutW(hwnd, message, w, l, SMTO_ABORTIFHUNG, kAnswerMs, &result) != 0;
}

LRESULT Ask(HWND hwnd, UINT message, WPARAM w = 0, LPARAM l = 0) {
  DWORD_PTR result = 0;
  return SendWithin(hwnd, message, w, l, result) ? static_cast<LRESULT>(result) : -1;
}

bool IsCheckBox(LONG style) {
  switch (style & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      return true;
    default:
      return false;
  }
}

Json ComboItems(HWND combo) {
  Json items = Json::array();
  const LRESULT count = Ask(combo, CB_GETCOUNT);
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT length = Ask(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i));
    if (length < 0) {
      items.push_back(nullptr);
      continue;
    }
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    DWORD_PTR got = 0;
    if (!SendWithin(combo, CB_GETLBTEXT, static_cast<WPARAM>(i),
                    reinterpret_cast<LPARAM>(text.data()), got) ||
        static_cast<LRESULT>(got) < 0) {
      items.push_back(nullptr);
      continue;
    }
    text.resize(static_cast<std::size_t>(got));
    items.push_back(nxr4::Narrow(text));
  }
  return items;
}

struct ControlWalk {
  HWND top;
  Json* out;
};

BOOL CALLBACK AddControl(HWND hwnd, LPARAM data) {
  auto& walk = *reinterpret_cast<ControlWalk*>(data);
  RECT r{};
  ::GetWindowRect(hwnd, &r);
  ::MapWindowPoints(HWND_DESKTOP, walk.top, reinterpret_cast<POINT*>(&r), 2);
  const LONG style = ::GetWindowLongW(hwnd, GWL_STYLE);
  const std::string cls = ClassOf(hwnd);
  Json c = {{"hwnd", HandleOf(hwnd)},
            {"parent", HandleOf(::GetParent(hwnd))},
            {"id", ::GetDlgCtrlID(hwnd)},
            {"class", cls},
            {"text", TextOf(hwnd)},
            {"rect", RectJson(r)},
            {"enabled", ::IsWindowEnabled(hwnd) != 0},
            {"visible", ::IsWindowVisible(hwnd) != 0},
            {"tabstop", (style & WS_TABSTOP) != 0},
            {"style", static_cast<unsigned long>(style)}};
  if (cls == "Button" && IsCheckBox(style)) c["check"] = Ask(hwnd, BM_GETCHECK);
  if (cls == "ComboBox") {
    c["items"] = ComboItems(hwnd);
    c["selected"] = Ask(hwnd, CB_GETCURSEL);
    c["droplist"] = (style & 3) == CBS_DROPDOWNLIST;
    c["fieldHeight"] = Ask(hwnd, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1));
  }
  if (cls == "Edit") c["readonly"] = (style & ES_READONLY) != 0;
  walk.out->push_back(std::move(c));
  return TRUE;
}

struct TopWalk {
  const Filter* filter;
  std::vector<HWND>* out;
};

BOOL CALLBACK AddTopLevel(HWND hwnd, LPARAM data) {
  auto& walk = *reinterpret_cast<TopWalk*>(data);
  const Filter& f = *walk.filter;
  if (f.visibleOnly && !::IsWindowVisible(hwnd)) return TRUE;
  if (f.pid != 0 && ProcessOf(hwnd) != f.pid) return TRUE;
  if (!f.cls.empty() && ClassOf(hwnd) != f.cls) return TRUE;
  if (!f.title.empty() && TitleOf(hwnd) != f.title) return TRUE;
  walk.out->push_back(hwnd);
  return TRUE;
}

}  // namespace

Json HandleOf(HWND hwnd) {
  return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(hwnd));
}

HWND WindowOf(const Json& value) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value.get<std::uint64_t>()));
}

std::string TitleOf(HWND hwnd) {
  std::wstring text(512, L'\0');
  const int n = ::GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(std::max(n, 0)));
  return nxr4::Narrow(text);
}

std::string ClassOf(HWND hwnd) {
  wchar_t name[256] = {};
  const int n = ::GetClassNameW(hwnd, name, 256);
  std::wstring cls(name, static_cast<std::size_t>(std::max(n, 0)));
  if (const auto bang = cls.rfind(L'!'); bang != std::wstring::npos) cls.erase(0, bang + 1);
  return nxr4::Narrow(cls);
}

std::string TextOf(HWND hwnd) {
  const LRESULT length = Ask(hwnd, WM_GETTEXTLENGTH);
  if (length <= 0) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  DWORD_PTR got = 0;
  if (!SendWithin(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), got))
    return {};
  text.resize(std::min<std::size_t>(got, text.size()));
  return nxr4::Narrow(text);
}

DWORD ProcessOf(HWND hwnd) {
  DWORD pid = 0;
  ::GetWindowThreadProcessId(hwnd, &pid);
  return pid;
}

std::vector<HWND> TopLevels(const Filter& filter) {
  std::vector<HWND> found;
  TopWalk walk{&filter, &found};
  ::EnumWindows(AddTopLevel, reinterpret_cast<LPARAM>(&walk));
  return found;
}

Json DescribeTopLevel(HWND hwnd) {
  RECT window{}, client{};
  ::GetWindowRect(hwnd, &window);
  ::GetClientRect(hwnd, &client);
  ::MapWindowPoints(hwnd, HWND_DESKTOP, reinterpret_cast<POINT*>(&client), 2);
  return {{"hwnd", HandleOf(hwnd)},
          {"title", TitleOf(hwnd)},
          {"class", ClassOf(hwnd)},
          {"pid", ProcessOf(hwnd)},
          {"visible", ::IsWindowVisible(hwnd) != 0},
          {"enabled", ::IsWindowEnabled(hwnd) != 0},
          {"iconic", ::IsIconic(hwnd) != 0},
          {"owner", HandleOf(::GetWindow(hwnd, GW_OWNER))},
          {"window", RectJson(window)},
          {"client", RectJson(client)}};
}

Json Controls(HWND top) {
  Json out = Json::array();
  ControlWalk walk{top, &out};
  ::EnumChildWindows(top, AddControl, reinterpret_cast<LPARAM>(&walk));
  return out;
}

Json Focus(HWND top) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  const DWORD thread = ::GetWindowThreadProcessId(top, nullptr);
  if (!::GetGUIThreadInfo(thread, &info)) return {{"ok", false}, {"error", "GetGUIThreadInfo"}};
  return {{"ok", true},
          {"focus", HandleOf(info.hwndFocus)},
          {"focusClass", info.hwndFocus ? ClassOf(info.hwndFocus) : ""},
          {"active", HandleOf(info.hwndActive)},
          {"capture", HandleOf(info.hwndCapture)}};
}

Json Foreground() {
  const HWND hwnd = ::GetForegroundWindow();
  Json out = {{"ok", true}, {"hwnd", HandleOf(hwnd)}};
  if (hwnd != nullptr) out.update(DescribeTopLevel(hwnd));
  return out;
}

Json Styles(HWND hwnd) {
  const auto style = static_cast<DWORD>(::GetWindowLongW(hwnd, GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(::GetWindowLongW(hwnd, GWL_EXSTYLE));
  const auto has = [&](DWORD bits) { return (style & bits) == bits; };
  const HMENU menu = ::GetSystemMenu(hwnd, FALSE);
  return {{"ok", true},
          {"style", style},
          {"exstyle", exStyle},
          {"caption", has(WS_CAPTION)},
          {"sysmenu", has(WS_SYSMENU)},
          {"minimizebox", has(WS_MINIMIZEBOX)},
          {"maximizebox", has(WS_MAXIMIZEBOX)},
          {"thickframe", has(WS_THICKFRAME)},
          {"dlgframe", has(WS_DLGFRAME)},
          {"popup", has(WS_POPUP)},
          {"systemMenuHandle", menu != nullptr},
          {"dpi", ::GetDpiForWindow(hwnd)}};
}

Json Screen() {
  RECT work{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return {{"ok", true},
          {"width", ::GetSystemMetrics(SM_CXSCREEN)},
          {"height", ::GetSystemMetrics(SM_CYSCREEN)},
          {"work", RectJson(work)},
          {"dpi", ::GetDpiForSystem()}};
}

Json DescribeBox(HWND box) {
  Json out = DescribeTopLevel(box);
  Json buttons = Json::array();
  std::string text;
  for (const Json& c : Controls(box)) {
    if (c["class"] == "Button" && c["visible"].get<bool>()) buttons.push_back(c["text"]);
    if (c["id"] == 0xFFFF) text = c["text"];
  }
  out["text"] = text;
  out["buttons"] = buttons;
  return out;
}

}  // namespace windrive
