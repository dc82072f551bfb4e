#include "PortHolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "UniqueFd.h"

namespace serialport {

namespace {

// Runs over every open file of every process, at every open of a port: each lookup is
// relative to a directory already open (/proc, or a process's fd folder), and only what
// may be a device gets more than a look at its link.

using Fd = nxr4::UniqueFd;

// Each entry of an open directory, read straight into a buffer on the stack: a DIR would
// cost each of the many folders a heap buffer and three more system calls. /proc fills
// the buffer for as long as entries are left, so one that came back with room for another
// entry is at its end: the call that would say so is saved, once for every process.
template <class Visit>
void ForEachEntry(int dir, Visit visit) {
  alignas(dirent64) char buffer[8192];
  for (;;) {
    const ssize_t n = ::getdents64(dir, buffer, sizeof buffer);
    if (n <= 0) return;
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      visit(*entry);
      at += entry->d_reclen;
    }
    if (static_cast<std::size_t>(n) + sizeof(dirent64) <= sizeof buffer) return;
  }
}

bool IsNumber(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name)
    if (c < '0' || c > '9') return false;
  return true;
}

// A small file of /proc, whole: they are made on each read, and never long here.
std::string_view ReadSmall(int dir, const char* name, char* buffer, std::size_t size) {
  const Fd file(::openat(dir, name, O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) return {};
  const ssize_t n = ::read(file.Get(), buffer, size);
  return n > 0 ? std::string_view(buffer, static_cast<std::size_t>(n)) : std::string_view();
}

// The multiplexer every pseudo-terminal master is opened through.
const dev_t kPtmx = makedev(5, 2);

// Whether the master open as fd in process pid belongs to the pty whose slave is device.
bool IsMasterOf(int proc, const char* pid, int fd, dev_t device) {
  char name[64];
  std::snprintf(name, sizeof name, "%s/fdinfo/%d", pid, fd);
  char buffer[1024];
  const std::string_view info = ReadSmall(proc, name, buffer, sizeof buffer);
  constexpr std::string_view kKey = "\ntty-index:";
  const std::size_t at = info.find(kKey);
  if (at == std::string_view::npos) return false;
  std::string_view value = info.substr(at + kKey.size());
  value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
  long index = -1;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), index);
  if (error != std::errc() || index < 0) return false;
  char path[32];
  std::snprintf(path, sizeof path, "/dev/pts/%ld", index);
  struct stat slave {};
  return ::stat(path, &slave) == 0 && S_ISCHR(slave.st_mode) && slave.st_rdev == device;
}

std::string ProgramName(int proc, const char* pid) {
  char name[32];
  std::snprintf(name, sizeof name, "%s/comm", pid);
  char buffer[64];
  const std::string_view comm = ReadSmall(proc, name, buffer, sizeof buffer);
  return std::string(comm.substr(0, comm.find('\n')));
}

// Whether the process holds the device and is not the far end of its line (a process
// holding the master of the device's pty).
bool HoldsAsRival(int proc, const char* pid, dev_t device) {
  char name[32];
  std::snprintf(name, sizeof name, "%s/fd", pid);
  const Fd fds(::openat(proc, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fds.Get() < 0) return false;  // gone meanwhile, or not ours to look at
  bool holds = false;
  std::vector<int> masters;  // which pty each is the master of matters only if it holds
  ForEachEntry(fds.Get(), [&](const dirent64& entry) {
    if (!IsNumber(entry.d_name)) return;
    // Only device nodes are looked at: a stat through the link of a file on a network
    // mount that stopped answering could hang. Sockets, pipes and files end here.
    char path[6];
    if (::readlinkat(fds.Get(), entry.d_name, path, sizeof path) < 5 ||
        std::string_view(path, 5) != "/dev/") {
      return;
    }
    struct stat target {};
    if (::fstatat(fds.Get(), entry.d_name, &target, 0) != 0 || !S_ISCHR(target.st_mode)) return;
    if (target.st_rdev == device) {
      holds = true;
    } else if (target.st_rdev == kPtmx) {
      masters.push_back(std::atoi(entry.d_name));
    }
  });
  if (!holds) return false;
  return std::none_of(masters.begin(), masters.end(),
                      [&](int fd) { return IsMasterOf(proc, pid, fd, device); });
}

// Whether the process is one of the kernel's own threads, which hold no files: most of
// the processes of a quiet machine. Their link to the program is the only thing /proc
// keeps empty for them, and one look at it spares the three calls of listing their files.
bool IsKernelThread(int proc, const char* pid) {
  char name[32];
  std::snprintf(name, sizeof name, "%s/exe", pid);
  char target[1];
  return ::readlinkat(proc, name, target, sizeof target) < 0 && errno == ENOENT;
}

// A process's folder name: at most ten digits, kept without a heap string each.
using PidName = std::array<char, 12>;

// The rival holders among every step-th of pids, from first on, in their order.
std::vector<PortHolder> HoldersAmong(int proc, const std::vector<PidName>& pids, std::size_t first,
                                     std::size_t step, dev_t device) {
  std::vector<PortHolder> found;
  for (std::size_t i = first; i < pids.size(); i += step) {
    const char* pid = pids[i].data();
    if (IsKernelThread(proc, pid) || !HoldsAsRival(proc, pid, device)) continue;
    found.push_back({static_cast<pid_t>(std::atol(pid)), ProgramName(proc, pid)});
  }
  return found;
}

// The look runs over every open file of every process, and the kernel answers each call
// on its own: shared among a few threads it takes a fraction of the time a technician
// waits before the first byte goes out, for a little more processor time.
std::size_t Workers(std::size_t processes) {
  constexpr std::size_t kMostWorkers = 4;
  constexpr std::size_t kProcessesEach = 48;  // below that a thread costs more than it saves
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::max<std::size_t>(1, std::min({kMostWorkers, cores, processes / kProcessesEach}));
}

}  // namespace

std::vector<PortHolder> OtherHolders(dev_t device) {
  const Fd proc(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (proc.Get() < 0) return {};
  char self[16];
  std::snprintf(self, sizeof self, "%d", static_cast<int>(::getpid()));
  std::vector<PidName> pids;
  ForEachEntry(proc.Get(), [&](const dirent64& entry) {
    // Processes are the numbered folders; the rest of /proc is the kernel's.
    const std::string_view name(entry.d_name);
    if ((entry.d_type != DT_DIR && entry.d_type != DT_UNKNOWN) || !IsNumber(name) || name == self ||
        name.size() >= PidName().size()) {
      return;
    }
    PidName pid{};
    name.copy(pid.data(), name.size());
    pids.push_back(pid);
  });

  // Interleaved, so that each thread gets its share of the kernel's threads (the low
  // numbers) and of the programs.
  const std::size_t workers = Workers(pids.size());
  std::vector<std::vector<PortHolder>> found(workers);
  std::vector<std::thread> threads;
  for (std::size_t w = 1; w < workers; ++w) {
    try {
      threads.emplace_back(
          [&, w] { found[w] = HoldersAmong(proc.Get(), pids, w, workers, device); });
    } catch (const std::system_error&) {
      // No thread to be had: this one looks at that share as well, below.
      break;
    }
  }
  found[0] = HoldersAmong(proc.Get(), pids, 0, workers, device);
  for (std::size_t w = threads.size() + 1; w < workers; ++w)
    found[w] = HoldersAmong(proc.Get(), pids, w, workers, device);
  for (std::thread& t : threads) t.join();

  std::vector<PortHolder> holders;
  for (auto& share : found)
    for (auto& holder : share) holders.push_back(std::move(holder));
  std::sort(holders.begin(), holders.end(),
            [](const PortHolder& a, const PortHolder& b) { return a.pid < b.pid; });
  return holders;
}

}  // namespace serialport
