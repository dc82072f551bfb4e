// COM names through the user's port map: links to device nodes.
#include <cstdlib>
#include <system_error>

#include "NetAddress.h"
#include "PortMap.h"

namespace portmap {

std::filesystem::path Dir() {
  std::filesystem::path base;
  // A relative value is passed over, and HOME decides.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/') {
    base = config;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    base = std::filesystem::path(home) / ".config";
  } else {
    base = "/nonexistent";
  }
  return base / "nxr4cal" / "ports";
}

std::string Resolve(const std::string& portName) {
  const auto n = ComNumber(portName);
  if (!n) return portName;
  const auto entry = Dir() / ("COM" + std::to_string(*n));
  std::error_code ec;
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(entry, ec))) {
    // An entry for a unit on a device server holds its URL as the link's text.
    const std::string target = std::filesystem::read_symlink(entry, ec).string();
    return !ec && IsNetworkName(target) ? target : entry.string();
  }
  if (std::filesystem::exists(entry, ec)) return entry.string();
  return "/dev/ttyS" + std::to_string(*n - 1);
}

}  // namespace portmap
