// Who else has a port open, found among many processes that hold many other files.
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "PortHolders.h"
#include "PtyDevice.h"

namespace {

// Children that hold what the parent held when they were made (several /dev/null, a pipe,
// another pty's master and slave), and some of them dev's slave as well, until the crowd
// goes. dev's own ends stay with the parent. A holder opens filesBefore more /dev/null
// first, so that the device is its last file.
class Crowd {
 public:
  Crowd(const PtyDevice& dev, int size, const std::set<int>& holders, int filesBefore = 0) {
    int ready[2];
    int hold[2];
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(hold, O_CLOEXEC) != 0) return;
    for (int i = 0; i < size; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        close(ready[0]);
        close(hold[1]);
        close(dev.MasterFd());
        close(dev.SlaveFd());
        if (holders.count(i) != 0) {
          for (int f = 0; f < filesBefore; ++f)
            if (open("/dev/null", O_RDONLY) < 0) _exit(3);
          if (open(dev.SlavePath().c_str(), O_RDWR | O_NOCTTY) < 0) _exit(1);
        }
        char c = 'r';
        if (write(ready[1], &c, 1) != 1) _exit(2);
        while (read(hold[0], &c, 1) > 0) {
        }
        _exit(0);
      }
      if (pid > 0) pids.push_back(pid);
    }
    close(ready[1]);
    close(hold[0]);
    release_ = hold[1];
    char c = 0;
    std::size_t arrived = 0;
    while (arrived < pids.size() && read(ready[0], &c, 1) == 1) ++arrived;
    close(ready[0]);
    ready_ = arrived == static_cast<std::size_t>(size);
  }
  ~Crowd() {
    if (release_ >= 0) close(release_);
    for (const pid_t pid : pids) waitpid(pid, nullptr, 0);
  }
  Crowd(const Crowd&) = delete;
  Crowd& operator=(const Crowd&) = delete;

  bool Ready() const { return ready_; }
  std::vector<pid_t> pids;

 private:
  int release_ = -1;
  bool ready_ = false;
};

// Files every child gets from the parent, none of them the device.
struct Decoys {
  Decoys() {
    for (int& fd : null) fd = open("/dev/null", O_RDWR);
    ok = pipe(pipeFds) == 0 && openpty(&ptyMaster, &ptySlave, nullptr, nullptr, nullptr) == 0;
  }
  ~Decoys() {
    for (const int fd : {null[0], null[1], null[2], pipeFds[0], pipeFds[1], ptyMaster, ptySlave})
      if (fd >= 0) close(fd);
  }
  int null[3] = {-1, -1, -1};
  int pipeFds[2] = {-1, -1};
  int ptyMaster = -1;
  int ptySlave = -1;
  bool ok = false;
};

std::string OwnProgramName() {
  std::ifstream comm("/proc/self/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

TEST(PortHolders, FoundAmongManyProcessesHoldingOtherFiles) {
  constexpr int kCrowd = 40;
  const struct {
    const char* name;
    std::set<int> holders;  // which of the crowd hold the device
    int filesBefore;        // what each holder opened before it
  } cases[] = {
      {"nobody else", {}, 0},
      {"one in the middle", {17}, 0},
      {"the first and the last made", {0, kCrowd - 1}, 0},
      // Made one after another, they fall to different threads of the look.
      {"five made in a row", {20, 21, 22, 23, 24}, 0},
      // Its fd folder takes more than one listing to read.
      {"one whose device comes after 600 other files", {9}, 600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtyDevice dev;
    const Decoys decoys;
    ASSERT_TRUE(decoys.ok);
    Crowd crowd(dev, kCrowd, c.holders, c.filesBefore);
    ASSERT_TRUE(crowd.Ready());
    struct stat device {};
    ASSERT_EQ(stat(dev.SlavePath().c_str(), &device), 0);

    std::vector<pid_t> expected;
    for (const int i : c.holders) expected.push_back(crowd.pids[static_cast<std::size_t>(i)]);
    std::vector<pid_t> found;
    for (const auto& h : serialport::OtherHolders(device.st_rdev)) {
      found.push_back(h.pid);
      EXPECT_EQ(h.name, OwnProgramName());  // a fork keeps its parent's name
    }
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    // This process holds the device too, and is never among them.
    EXPECT_EQ(found, expected);
  }
}

}  // namespace
