#pragma once

#include <filesystem>

namespace standards {

// The station's own files: $XDG_CONFIG_HOME/nxr4cal (else ~/.config/nxr4cal, where the port
// map is too) on Linux, %APPDATA%\nxr4cal on Windows. It may not exist yet.
std::filesystem::path ConfigFolder();

}  // namespace standards
