/*
 * Turns a driver's port name into the device path behind it and, where one exists, that device's
 * name in the by-id folder.
 */
#include "Identity.h"

#include <system_error>

#include "PortMap.h"

namespace record {

std::optional<std::string> ByIdName(const std::filesystem::path& device,
                                    const std::filesystem::path& byIdFolder) {
  std::error_code ec;
  // A folder that cannot be opened gives an empty loop, so the answer is none.
  for (const auto& entry : std::filesystem::directory_iterator(byIdFolder, ec)) {
    std::error_code same;
    // equivalent follows links; a dangling one only sets the error and the search goes on.
    if (std::filesystem::equivalent(entry.path(), device, same)) return entry.path().string();
  }
  return std::nullopt;
}

PortIdentity IdentifyPort(const std::string& portName, const std::filesystem::path& byIdFolder) {
  PortIdentity identity;
  const auto number = portmap::ComNumber(portName);
  identity.port = number ? "COM" + std::to_string(*number) : portName;
  const std::filesystem::path opened = portmap::Resolve(portName);
  std::error_code ec;
  const std::filesystem::path device = std::filesystem::canonical(opened, ec);
  identity.device = ec ? opened.string() : device.string();
  identity.byId = ByIdName(identity.device, byIdFolder);
  return identity;
}

}  // namespace record
