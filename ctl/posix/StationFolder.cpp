/*
 * Finds the settings folder from XDG_CONFIG_HOME, else HOME, passing over a value that is unset,
 * empty or relative; nullopt when neither serves.
 */
#include <cstdlib>

#include "CertificateStation.h"

namespace ctl {

std::optional<std::filesystem::path> StationFolder() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/')
    return std::filesystem::path(config) / "nxr4cal";
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
    return std::filesystem::path(home) / ".config" / "nxr4cal";
  return std::nullopt;
}

}  // namespace ctl
