#pragma once

// What the driver reads of other programs' windows: top-level windows, their controls and
// the state a user sees. Everything goes through calls that work across processes
// (the server's window data, or messages the system marshals).
#include <windows.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace windrive {

using Json = nlohmann::json;

// A window handle as the other side of the pipe keeps it: a plain number.
Json HandleOf(HWND hwnd);
HWND WindowOf(const Json& value);

std::string TitleOf(HWND hwnd);
// The class without the version a manifest's activation context puts in front ("6.0...!").
std::string ClassOf(HWND hwnd);
// The text as the control gives it (WM_GETTEXT), also for another process's controls.
std::string TextOf(HWND hwnd);
DWORD ProcessOf(HWND hwnd);

struct Filter {
  std::string title;  // empty: any
  std::string cls;    // empty: any
  DWORD pid = 0;      // 0: any
  bool visibleOnly = false;
};
std::vector<HWND> TopLevels(const Filter& filter);
Json DescribeTopLevel(HWND hwnd);

// Every descendant control, in the order EnumChildWindows gives (creation order within a
// parent), with its rectangle relative to the top-level window's client area.
Json Controls(HWND top);

// The focused control and active window of the thread that owns the window.
Json Focus(HWND top);
Json Foreground();
Json Styles(HWND hwnd);
Json Screen();

// The #32770 dialog's message text (the static with id 0xFFFF) and its buttons.
Json DescribeBox(HWND box);

}  // namespace windrive
