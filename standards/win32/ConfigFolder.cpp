#include "ConfigFolder.h"

#include <windows.h>

#include "UserFolder.h"

namespace standards {

// The roaming profile: the register and the intervals are the user's on every machine,
// unlike the record, which stays on the one that wrote it.
std::filesystem::path ConfigFolder() {
  std::optional<std::filesystem::path> base = nxr4::UserFolder(L"APPDATA", FOLDERID_RoamingAppData);
  if (!base) base = std::filesystem::path(L"C:\\nonexistent");
  return (*base / L"nxr4cal").make_preferred();
}

}  // namespace standards
