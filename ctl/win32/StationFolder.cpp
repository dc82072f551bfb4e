/*
 * Derives the nxr4cal folder under APPDATA, or nothing when that is unset or empty.
 */
#include <cstdlib>

#include "CertificateStation.h"

namespace ctl {

std::optional<std::filesystem::path> StationFolder() {
  const wchar_t* appData = ::_wgetenv(L"APPDATA");
  if (appData == nullptr || *appData == L'\0') return std::nullopt;
  return std::filesystem::path(appData) / L"nxr4cal";
}

}  // namespace ctl
