#include "PortLink.h"

#include <unistd.h>

#include <stdexcept>
#include <system_error>

#include "PortMap.h"

namespace fs = std::filesystem;

namespace sim {

PortLink::PortLink(unsigned com, bool replace)
    : name_("COM" + std::to_string(com)), path_(portmap::Dir() / name_) {
  std::error_code ec;
  const auto status = fs::symlink_status(path_, ec);
  if (!replace && fs::exists(status)) {
    std::string what = path_.string() + " is already there";
    if (fs::is_symlink(status)) what += " (linked to " + fs::read_symlink(path_, ec).string() + ")";
    throw std::runtime_error(what + "; choose another --com, remove it, or use --replace");
  }
  fs::create_directories(path_.parent_path());
}

void PortLink::Point(const std::string& device) {
  // A new link beside the entry, renamed over it, so the tool never finds it missing.
  const fs::path temp = path_.parent_path() / ("." + name_ + "." + std::to_string(::getpid()));
  std::error_code ec;
  fs::remove(temp, ec);
  fs::create_symlink(device, temp);
  fs::rename(temp, path_);
  device_ = device;
}

PortLink::~PortLink() {
  if (device_.empty()) return;
  std::error_code ec;
  if (fs::read_symlink(path_, ec) == fs::path(device_) && !ec) fs::remove(path_, ec);
}

}  // namespace sim
