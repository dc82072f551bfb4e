#include "PortHolders.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>

namespace serialport {

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

bool IsNumber(const char* name) {
  if (*name == '\0') return false;
  for (; *name != '\0'; ++name)
    if (!std::isdigit(static_cast<unsigned char>(*name))) return false;
  return true;
}

// The multiplexer every pseudo-terminal master is opened through.
const dev_t kPtmx = makedev(5, 2);

// Whether the master open as fd in process pid belongs to the pty whose slave is device.
bool IsMasterOf(const std::string& proc, const char* fd, dev_t device) {
  std::ifstream info(proc + "/fdinfo/" + fd);
  std::string line;
  while (std::getline(info, line)) {
    if (line.rfind("tty-index:", 0) != 0) continue;
    std::istringstream value(line.substr(10));
    long index = -1;
    if (!(value >> index) || index < 0) return false;
    struct stat slave {};
    const std::string path = "/dev/pts/" + std::to_string(index);
    return ::stat(path.c_str(), &slave) == 0 && S_ISCHR(slave.st_mode) && slave.st_rdev == device;
  }
  return false;
}

std::string ProgramName(const std::string& proc) {
  std::ifstream comm(proc + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

}  // namespace

std::vector<PortHolder> OtherHolders(dev_t device) {
  std::vector<PortHolder> holders;
  const Dir processes(::opendir("/proc"));
  if (!processes) return holders;
  const pid_t self = ::getpid();
  while (const dirent* entry = ::readdir(processes.get())) {
    if (!IsNumber(entry->d_name)) continue;
    const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
    if (pid == self) continue;
    const std::string proc = std::string("/proc/") + entry->d_name;
    const Dir fds(::opendir((proc + "/fd").c_str()));
    if (!fds) continue;  // gone meanwhile, or not ours to look at
    bool holds = false;
    bool farEnd = false;
    while (const dirent* fd = ::readdir(fds.get())) {
      if (!IsNumber(fd->d_name)) continue;
      // Only device nodes are looked at: a stat through the link of a file on a network
      // mount that stopped answering could hang.
      const std::string link = proc + "/fd/" + fd->d_name;
      char path[16] = {};
      if (::readlink(link.c_str(), path, sizeof path - 1) < 0 ||
          !std::string_view(path).starts_with("/dev/")) {
        continue;
      }
      struct stat target {};
      if (::stat(link.c_str(), &target) != 0) continue;
      if (!S_ISCHR(target.st_mode)) continue;
      if (target.st_rdev == device) {
        holds = true;
      } else if (target.st_rdev == kPtmx && IsMasterOf(proc, fd->d_name, device)) {
        farEnd = true;
      }
    }
    if (holds && !farEnd) holders.push_back({pid, ProgramName(proc)});
  }
  return holders;
}

}  // namespace serialport
