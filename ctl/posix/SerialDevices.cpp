#include "SerialDevices.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <system_error>

namespace ctl {

namespace fs = std::filesystem;

namespace {

std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

bool IsSerialName(const std::string& name) {
  for (const char* prefix : {"ttyS", "ttyUSB", "ttyACM"}) {
    const std::string p = prefix;
    if (name.size() > p.size() && name.starts_with(p) &&
        name.find_first_not_of("0123456789", p.size()) == std::string::npos)
      return true;
  }
  return false;
}

// Every ttyS name has a node whether or not a UART is there; type 0 means none is.
bool HasHardware(const fs::path& sysEntry, const std::string& name) {
  if (!name.starts_with("ttyS")) return true;
  const std::string type = FirstLine(sysEntry / "type");
  return !type.empty() && type != "0";
}

// The USB device above the tty's interface: the first folder upwards with an idVendor.
void AddUsb(const fs::path& sysEntry, SerialDevice& device) {
  std::error_code ec;
  fs::path dir = fs::canonical(sysEntry / "device", ec);
  if (ec) return;
  for (int depth = 0; depth < 6 && dir.has_relative_path(); ++depth, dir = dir.parent_path()) {
    if (!fs::exists(dir / "idVendor", ec)) continue;
    device.usb = FirstLine(dir / "idVendor") + ":" + FirstLine(dir / "idProduct");
    device.product = FirstLine(dir / "product");
    return;
  }
}

}  // namespace

bool SameDevice(const fs::path& a, const fs::path& b) {
  // std::filesystem::equivalent gives up on two device nodes; stat does not.
  struct stat sa {};
  struct stat sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  if (S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode)) return sa.st_rdev == sb.st_rdev;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::vector<SerialDevice> SerialDevices(const DevicePaths& paths) {
  std::vector<SerialDevice> devices;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(paths.sysTty, ec)) {
    const std::string name = entry.path().filename().string();
    if (!IsSerialName(name) || !HasHardware(entry.path(), name)) continue;
    const fs::path node = paths.dev / name;
    if (!fs::exists(node, ec)) continue;
    SerialDevice device{node.string(), ByIdName(node, paths), {}, {}};
    AddUsb(entry.path(), device);
    devices.push_back(std::move(device));
  }
  // ttyS2 before ttyS10: by kind, then by number.
  auto key = [](const std::string& node) {
    const auto digits = node.find_last_not_of("0123456789") + 1;
    const std::string number = node.substr(digits);
    return std::pair(node.substr(0, digits), number.empty() ? 0ul : std::stoul(number));
  };
  std::sort(devices.begin(), devices.end(),
            [&](const auto& a, const auto& b) { return key(a.node) < key(b.node); });
  return devices;
}

std::string ByIdName(const fs::path& path, const DevicePaths& paths) {
  std::error_code ec;
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(paths.byId, ec))
    if (SameDevice(entry.path(), path)) names.push_back(entry.path());
  if (names.empty()) return {};
  // One adapter can have several interfaces' names; the shortest is the plainest.
  return std::min_element(
             names.begin(), names.end(),
             [](const auto& a, const auto& b) { return a.string().size() < b.string().size(); })
      ->string();
}

}  // namespace ctl
