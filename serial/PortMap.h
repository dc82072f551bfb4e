#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace portmap {

// Folder where "COM<n>" entries (symlinks to devices) live:
// $XDG_CONFIG_HOME/nxr4cal/ports, else ~/.config/nxr4cal/ports. Linux only: Windows has
// its own COM names.
std::filesystem::path Dir();

// The port number of a Windows-style device name "\\.\COM<n>" (n from 1), if it is one.
std::optional<unsigned> ComNumber(const std::string& portName);

// The device a port name opens. On Linux "\\.\COM<n>" goes through the map entry COM<n>
// when it exists (the entry's URL when it leads to a device server) and to /dev/ttyS<n-1>
// otherwise; any other name, and every name on Windows, is the device as it stands.
std::string Resolve(const std::string& portName);

}  // namespace portmap
