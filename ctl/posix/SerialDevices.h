#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ctl {

// Where the system shows its serial devices; tests point these at a tree of their own.
struct DevicePaths {
  std::filesystem::path sysTty = "/sys/class/tty";
  std::filesystem::path dev = "/dev";
  std::filesystem::path byId = "/dev/serial/by-id";
};

struct SerialDevice {
  std::string node;     // /dev/ttyUSB0
  std::string byId;     // the stable /dev/serial/by-id name, if udev made one
  std::string usb;      // vendor:product in hex, for a USB adapter
  std::string product;  // the adapter's own product text, if it has one
};

// Every ttyS (with a UART behind it), ttyUSB and ttyACM device there is, by name.
std::vector<SerialDevice> SerialDevices(const DevicePaths& paths = {});

// Whether both paths, links followed, are the same device (or the same file).
bool SameDevice(const std::filesystem::path& a, const std::filesystem::path& b);

// The by-id name that leads to the same device as path, or empty.
std::string ByIdName(const std::filesystem::path& path, const DevicePaths& paths = {});

}  // namespace ctl
