#pragma once

// What the driver does to other programs' windows, as a user would, and what it measures.
#include <windows.h>

#include <string>
#include <vector>

#include "Windows.h"

namespace windrive {

// The button's own press and release (BM_CLICK, posted: the driver never waits for the
// handler); refused for a control the user could not click.
Json Click(HWND control);
// The mouse moved to the control's centre and its left button pressed and released.
Json Mouse(HWND control);
// The entry chosen, and the parent told (CBN_SELCHANGE) as after a choice in the list.
Json Select(HWND combo, int index);
Json SetText(HWND control, const std::string& text);
// Named keys ("tab", "shift+tab", "enter", "space", "escape", "up", "down", "home", "end")
// to the foreground window.
Json Keys(const std::vector<std::string>& keys);
Json Type(const std::string& text);
Json BringForward(HWND top);
// The dialog's button with this caption, pressed.
Json Press(HWND box, const std::string& caption);
// SendMessageTimeout(WM_NULL, SMTO_ABORTIFHUNG) and how long it took.
Json Ping(HWND hwnd, UINT limitMs);

// A plain window of the driver's own, brought to the foreground: the window a user was
// in before another one came forward.
Json OwnWindow();

}  // namespace windrive
