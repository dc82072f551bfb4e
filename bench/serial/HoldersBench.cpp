// What looking for other holders of a port costs, done at every open: OtherHolders over
// every process's open files, next to two floors in the same run that any such look pays
// at least: listing /proc alone, and listing /proc and every process's fd folder (without
// looking at any of the files). Medians over many rounds, and the ratios.
// Usage: holders_bench [rounds]   (500 by default)
#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "PortHolders.h"

namespace {

using Clock = std::chrono::steady_clock;

bool IsNumber(const char* name) {
  if (*name == '\0') return false;
  for (; *name != '\0'; ++name)
    if (*name < '0' || *name > '9') return false;
  return true;
}

// Processes and their open files; 0 for both if /proc cannot be read.
struct Census {
  std::size_t processes = 0;
  std::size_t files = 0;
};

Census ListProc(bool withFds) {
  Census census;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return census;
  while (const dirent* entry = ::readdir(proc)) {
    if (!IsNumber(entry->d_name)) continue;
    ++census.processes;
    if (!withFds) continue;
    const std::string fds = std::string("/proc/") + entry->d_name + "/fd";
    DIR* dir = ::opendir(fds.c_str());
    if (dir == nullptr) continue;
    while (const dirent* fd = ::readdir(dir))
      if (IsNumber(fd->d_name)) ++census.files;
    ::closedir(dir);
  }
  ::closedir(proc);
  return census;
}

double Us(const std::function<void()>& body) {
  const auto start = Clock::now();
  body();
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 500;
  if (rounds <= 0) {
    std::fprintf(stderr, "usage: holders_bench [rounds]\n");
    return 1;
  }
  // A device nobody else holds: every file of every process is looked at to the end.
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    std::perror("openpty");
    return 1;
  }
  struct stat device {};
  ::fstat(slave, &device);
  const Census census = ListProc(true);
  std::size_t found = 0;
  // Taking turns, round by round, so that all three meet the same machine.
  std::vector<double> bare, listed, scan;
  for (int i = 0; i < rounds; ++i) {
    bare.push_back(Us([] { ListProc(false); }));
    listed.push_back(Us([] { ListProc(true); }));
    scan.push_back(Us([&] { found += serialport::OtherHolders(device.st_rdev).size(); }));
  }
  const double b = Median(bare), l = Median(listed), s = Median(scan);
  std::printf("holder scan over %zu processes with %zu open files, %d rounds each\n",
              census.processes, census.files, rounds);
  std::printf("  list /proc only                 median %8.1f us\n", b);
  std::printf("  list /proc and each fd folder   median %8.1f us\n", l);
  std::printf("  OtherHolders                    median %8.1f us  (%zu holders seen)\n", s, found);
  std::printf("  OtherHolders / fd folders listed: %.2f; / /proc listed: %.1f\n", s / l, s / b);
  ::close(slave);
  ::close(master);
  return 0;
}
