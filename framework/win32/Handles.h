#pragma once

#include <windows.h>

#include "UniqueObject.h"

namespace fw::win32 {

using nxr4::UniqueObject;

inline void FreeWindow(HWND window) {
  if (::IsWindow(window)) ::DestroyWindow(window);
}
inline void FreeFont(HFONT font) {
  ::DeleteObject(font);
}
inline void FreeIcon(HICON icon) {
  ::DestroyIcon(icon);
}

using UniqueWindow = UniqueObject<HWND, FreeWindow>;
using UniqueFont = UniqueObject<HFONT, FreeFont>;
using UniqueIcon = UniqueObject<HICON, FreeIcon>;

}  // namespace fw::win32
