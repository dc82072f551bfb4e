/*
 * Reports who may use a device node, and where a link to it points. AccessOf follows links, so
 * owner, group and mode are the node's own, and it asks about group membership twice: of the
 * running process and of the account databases. The answers differ when a user was added to the
 * group after logging in. LinkTargetOf reads the link itself.
 */
#include "DeviceAccess.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace serialport {

namespace {

std::string UserName(uid_t uid) {
  const passwd* pw = ::getpwuid(uid);
  return pw != nullptr ? std::string(pw->pw_name) : std::to_string(uid);
}

bool ProcessHasGroup(gid_t gid) {
  // The supplementary list need not contain the effective group, so that is compared first.
  if (::getegid() == gid) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  if (got < 0) return false;
  // The second call may return fewer groups; leftover zeros would match group 0.
  groups.resize(static_cast<std::size_t>(got));
  return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

// The user's primary group in the password database, or a member in the group database:
// what the next login gives, whatever this process was started with.
bool DatabaseListsUser(const group& g) {
  const passwd* pw = ::getpwuid(::geteuid());
  if (pw == nullptr) return false;
  // Member lists usually leave out users who have the group as their primary one.
  if (pw->pw_gid == g.gr_gid) return true;
  for (char** member = g.gr_mem; member != nullptr && *member != nullptr; ++member)
    if (std::strcmp(*member, pw->pw_name) == 0) return true;
  return false;
}

}  // namespace

std::optional<DeviceAccess> AccessOf(const std::string& path) {
  struct stat node {};
  if (path.empty() || ::stat(path.c_str(), &node) != 0) return std::nullopt;
  DeviceAccess access;
  std::error_code ec;
  const auto real = std::filesystem::canonical(path, ec);
  // If resolving fails, the path stays as given.
  access.path = ec ? path : real.string();
  access.owner = UserName(node.st_uid);
  access.groupId = node.st_gid;
  access.mode = node.st_mode;
  access.inGroup = ProcessHasGroup(node.st_gid);
  if (const group* g = ::getgrgid(node.st_gid)) {
    access.group = g->gr_name;
    access.listedInGroup = DatabaseListsUser(*g);
  } else {
    access.group = std::to_string(node.st_gid);
  }
  return access;
}

std::string LinkTargetOf(const std::string& path) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_symlink(path, ec)) return {};
  // One step only, as stored in the link: the result may be relative.
  return std::filesystem::read_symlink(path, ec).string();
}

}  // namespace serialport
