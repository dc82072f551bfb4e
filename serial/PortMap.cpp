#include "PortMap.h"

#include <cstdlib>
#include <system_error>

namespace portmap {

std::filesystem::path Dir() {
  std::filesystem::path base;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/') {
    base = config;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    base = std::filesystem::path(home) / ".config";
  } else {
    base = "/nonexistent";
  }
  return base / "nxr4cal" / "ports";
}

std::optional<unsigned> ComNumber(const std::string& portName) {
  static constexpr std::string_view prefix = R"(\\.\COM)";
  if (portName.size() <= prefix.size() || portName.compare(0, prefix.size(), prefix) != 0) {
    return std::nullopt;
  }
  unsigned long n = 0;
  for (std::size_t i = prefix.size(); i < portName.size(); ++i) {
    const char c = portName[i];
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<unsigned>(c - '0');
    if (n > 65535) return std::nullopt;
  }
  if (n == 0) return std::nullopt;
  return static_cast<unsigned>(n);
}

std::string Resolve(const std::string& portName) {
  const auto n = ComNumber(portName);
  if (!n) return portName;
  const auto entry = Dir() / ("COM" + std::to_string(*n));
  std::error_code ec;
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(entry, ec)))
    return entry.string();
  if (std::filesystem::exists(entry, ec)) return entry.string();
  return "/dev/ttyS" + std::to_string(*n - 1);
}

}  // namespace portmap
