#pragma once

#include <windows.h>

#include "UniqueObject.h"

namespace nxr4 {

// Registry keys are not kernel handles: RegCloseKey, not CloseHandle.
inline void CloseKey(HKEY key) {
  ::RegCloseKey(key);
}

using UniqueKey = UniqueObject<HKEY, CloseKey>;

}  // namespace nxr4
