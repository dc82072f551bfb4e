#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Who recorded, on which machine, and which device a port led to.
namespace record {

std::string UserName();
std::string HostName();

struct PortIdentity {
  std::string port;                 // "COM5", or the name as given when it is no COM name
  std::string device;               // the device opened: the port map's link resolved
  std::optional<std::string> byId;  // its stable udev name, when it has one
};

// For a driver's port name ("\\.\COM5", or a path).
PortIdentity IdentifyPort(const std::string& portName,
                          const std::filesystem::path& byIdFolder = "/dev/serial/by-id");

// The entry of the folder that leads to the device, as a full path; none without one.
std::optional<std::string> ByIdName(const std::filesystem::path& device,
                                    const std::filesystem::path& byIdFolder);

}  // namespace record
