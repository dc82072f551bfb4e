#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "Certificate.h"

namespace ctl {

// What the station's settings.json says for a certificate: the laboratory, and the
// calibration interval of the unit (its own, else the station's, else 365 days).
struct StationFacts {
  certificate::Laboratory laboratory;
  int intervalDays = 365;
};

// The station's folder: $XDG_CONFIG_HOME/nxr4cal (else ~/.config/nxr4cal), %APPDATA%\nxr4cal.
std::optional<std::filesystem::path> StationFolder();

// A missing file gives the defaults; one that cannot be read or parsed gives them with
// the reason in warning.
StationFacts ReadStation(const std::string& unitKey, std::string& warning);

}  // namespace ctl
