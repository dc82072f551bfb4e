#pragma once

#include <windows.h>

#include <string>

namespace fw::win32 {

// Gives the window the name a screen reader speaks, over what the system would find;
// empty: the system's again. False when the system has no way to do it.
bool SetAccessibleName(HWND window, const std::string& name);

}  // namespace fw::win32
