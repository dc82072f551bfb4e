/*
 * Keeps symbolic links pointed at the current device. Constructing a PortLink only claims the
 * path; Point creates or replaces the link and notes its target in device_, which the destructor
 * compares before it removes anything. PortLinks passes each new device to all its links in turn.
 */
#include "PortLink.h"

#include <unistd.h>

#include <stdexcept>
#include <system_error>

#include "PortMap.h"

namespace fs = std::filesystem;

namespace sim {

PortLink::PortLink(unsigned com, bool replace)
    : name_("COM" + std::to_string(com)), path_(portmap::Dir() / name_) {
  // Claimed first, so a refused entry leaves no new folders behind.
  Claim(replace, "choose another --com, remove it, or use --replace");
  fs::create_directories(path_.parent_path());
}

PortLink::PortLink(fs::path path, bool replace) : name_(path.string()), path_(std::move(path)) {
  Claim(replace, "remove it, or use --replace");
}

void PortLink::Claim(bool replace, const std::string& advice) const {
  std::error_code ec;
  // symlink_status does not follow the link, so one whose device is gone still counts as there.
  const auto status = fs::symlink_status(path_, ec);
  if (replace || !fs::exists(status)) return;
  std::string what = path_.string() + " is already there";
  if (fs::is_symlink(status)) what += " (linked to " + fs::read_symlink(path_, ec).string() + ")";
  throw std::runtime_error(what + "; " + advice);
}

void PortLink::Point(const std::string& device) {
  // A new link beside the old one, renamed over it, so the tool never finds it missing.
  std::string name = ".";  // appended: GCC 12 at -O3 warns falsely (-Wrestrict) on "." + s
  name += path_.filename().string();
  name += '.';
  name += std::to_string(::getpid());
  const fs::path temp = path_.parent_path() / name;
  std::error_code ec;
  // create_symlink fails on an existing name, so a leftover is cleared first.
  fs::remove(temp, ec);
  fs::create_symlink(device, temp);
  fs::rename(temp, path_);
  // Set last: if a step above throws, device_ still names the old target.
  device_ = device;
}

PortLink::~PortLink() {
  if (device_.empty()) return;
  std::error_code ec;
  if (fs::read_symlink(path_, ec) == fs::path(device_) && !ec) fs::remove(path_, ec);
}

void PortLinks::Point(const std::string& device) {
  for (const auto& link : links_) link->Point(device);
}

std::string PortLinks::Names() const {
  std::string names;
  for (const auto& link : links_) names += (names.empty() ? "" : " and ") + link->Name();
  return names;
}

std::string PortLinks::Where() const {
  std::string where;
  for (const auto& link : links_) {
    if (!where.empty()) where += " and ";
    where += link->Name();
    // A link made from a path has that path as its name, so it is not printed twice.
    if (link->Path() != fs::path(link->Name())) where += " (" + link->Path().string() + ")";
  }
  return where;
}

}  // namespace sim
