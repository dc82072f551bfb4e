// What the window and nxr4ctl link to ship after a record line: no libpq in it.
#include "Background.h"
#include "ConfigFolder.h"
#include "Setting.h"

namespace central {

std::filesystem::path SettingPath() {
  return standards::ConfigFolder() / "central.json";
}

bool ShipAfterLine() {
  std::error_code ec;
  if (!std::filesystem::exists(SettingPath(), ec)) return false;
  const auto program = FindNxr4ctl();
  return program && StartSync(*program);
}

}  // namespace central
