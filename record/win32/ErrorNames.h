#pragma once

#include <windows.h>

#include <string_view>

namespace record {

// The symbolic name of a common Windows error code ("ERROR_ACCESS_DENIED"); empty for
// others.
std::string_view ErrorName(DWORD error);

}  // namespace record
