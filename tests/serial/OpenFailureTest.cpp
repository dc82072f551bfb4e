// Why Connect failed, as the driver tells it: the device it tried and the system's reason.
#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "PtyDevice.h"
#include "SerialDrv.h"

namespace {

namespace fs = std::filesystem;
using Failure = TSerialDriver::TOpenFailure;

constexpr uid_t kNobody = 65534;

// A scratch folder removed again at the end.
struct Scratch {
  Scratch() { fs::create_directories(path); }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path = fs::temp_directory_path() / ("nxr4-open-failure-" + std::to_string(getpid()));
};

void ExpectFailure(TSerialDriver& d, Failure::TStage stage, const std::string& device, int error) {
  EXPECT_FALSE(d.Connect()) << device;
  EXPECT_FALSE(d.Connected()) << device;
  EXPECT_EQ(d.LastOpenFailure().Stage, stage) << device;
  EXPECT_EQ(d.LastOpenFailure().Device, device);
  EXPECT_EQ(d.LastOpenFailure().Error, error) << device << ": " << d.LastOpenFailure().Error;
}

TEST(OpenFailure, NamesTheDeviceAndTheSystemsReason) {
  Scratch scratch;
  const fs::path file = scratch.path / "not-a-tty";
  std::ofstream(file) << "x";
  struct Case {
    std::string name;
    Failure::TStage stage;
    int error;
  } cases[] = {
      {"/dev/nxr4-no-such-device", Failure::osOpen, ENOENT},
      {"", Failure::osOpen, ENOENT},
      {scratch.path.string(), Failure::osOpen, EISDIR},
      // Opens, but a plain file has no line settings.
      {file.string(), Failure::osSettings, ENOTTY},
  };
  for (const auto& c : cases) {
    TSerialDriver d(nullptr);
    d.SetPortName(c.name);
    ExpectFailure(d, c.stage, c.name, c.error);
  }
}

TEST(OpenFailure, ASuccessfulConnectClearsIt) {
  PtyDevice dev;
  TSerialDriver d(nullptr);
  d.SetPortName("/dev/nxr4-no-such-device");
  ASSERT_FALSE(d.Connect());
  d.SetPortName(dev.SlavePath());
  ASSERT_TRUE(d.Connect());
  EXPECT_EQ(d.LastOpenFailure().Stage, Failure::osNone);
  EXPECT_EQ(d.LastOpenFailure().Error, 0);
  EXPECT_EQ(d.LastOpenFailure().Device, "");
}

TEST(OpenFailure, RefusedSpeedIsASettingsFailureOfThatDevice) {
  PtyDevice dev;
  TSerialDriver d(nullptr);
  d.SetPortName(dev.SlavePath());
  d.SetBaudRateValue(0);
  EXPECT_FALSE(d.Connect());
  EXPECT_EQ(d.LastOpenFailure().Stage, Failure::osSettings);
  EXPECT_EQ(d.LastOpenFailure().Device, dev.SlavePath());
}

TEST(OpenFailure, APortMapLinkIsReportedAsTheLinkEvenWhenItLeadsNowhere) {
  Scratch scratch;
  const fs::path ports = scratch.path / "nxr4cal" / "ports";
  fs::create_directories(ports);
  fs::create_symlink("/dev/nxr4-no-such-device", ports / "COM9");
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  const std::string savedValue = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", scratch.path.c_str(), 1);
  TSerialDriver d(nullptr);
  d.SetPort(9);
  ExpectFailure(d, Failure::osOpen, (ports / "COM9").string(), ENOENT);
  if (saved)
    setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

TEST(OpenFailure, HeldByAnotherOpenIsBusy) {
  PtyDevice dev;
  const int holder = open(dev.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  TSerialDriver d(nullptr);
  d.SetPortName(dev.SlavePath());
  ExpectFailure(d, Failure::osOpen, dev.SlavePath(), EWOULDBLOCK);
  close(holder);
  EXPECT_TRUE(d.Connect());
}

// A child process that holds ends of dev's pseudo-terminal until it is let go.
class OtherProcess {
 public:
  struct Holds {
    bool slave;        // the device, opened plainly: no lock, no exclusive flag
    bool master;       // the master of the same pty: the far end of the line
    bool otherMaster;  // the master of some other pty
  };
  OtherProcess(const PtyDevice& dev, Holds holds) {
    int ready[2];
    int hold[2];
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(hold, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(hold[1]);
      if (!holds.master) close(dev.MasterFd());
      close(dev.SlaveFd());
      if (holds.slave && open(dev.SlavePath().c_str(), O_RDWR | O_NOCTTY) < 0) _exit(1);
      if (holds.otherMaster && posix_openpt(O_RDWR | O_NOCTTY) < 0) _exit(2);
      char c = 'r';
      if (write(ready[1], &c, 1) != 1) _exit(3);
      while (read(hold[0], &c, 1) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(hold[0]);
    char c = 0;
    ready_ = pid_ > 0 && read(ready[0], &c, 1) == 1;
    close(ready[0]);
    release_ = hold[1];
  }
  ~OtherProcess() { LetGo(); }
  bool Ready() const { return ready_; }
  pid_t Pid() const { return pid_; }
  void LetGo() {
    if (release_ >= 0) close(release_);
    release_ = -1;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool ready_ = false;
};

std::string OwnProgramName() {
  std::ifstream comm("/proc/self/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// A program that opened the device before us, without any lock, must keep us out as it
// would on the original system: two readers of one line steal each other's replies.
TEST(OpenFailure, AnotherProgramWithTheDeviceOpenKeepsItOut) {
  struct Case {
    const char* name;
    OtherProcess::Holds holds;
    bool refused;
  } cases[] = {
      {"the device, opened plainly", {true, false, false}, true},
      {"the device and another pty's master", {true, false, true}, true},
      {"the device and its own master: the far end of the line", {true, true, false}, false},
      {"only the master", {false, true, false}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtyDevice dev;
    OtherProcess other(dev, c.holds);
    ASSERT_TRUE(other.Ready());
    TSerialDriver d(nullptr);
    d.SetPortName(dev.SlavePath());
    if (!c.refused) {
      EXPECT_TRUE(d.Connect());
      continue;
    }
    ExpectFailure(d, Failure::osOpen, dev.SlavePath(), EBUSY);
    const auto& holders = d.LastOpenFailure().Holders;
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders[0].pid, other.Pid());
    EXPECT_EQ(holders[0].name, OwnProgramName());  // a fork keeps its parent's name
    // Refusing must not leave the exclusive flag behind for the other program.
    int exclusive = -1;
    ASSERT_EQ(ioctl(dev.SlaveFd(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    other.LetGo();
    EXPECT_TRUE(d.Connect());
    EXPECT_TRUE(d.LastOpenFailure().Holders.empty());
  }
}

// Runs body in a child that is a plain user (nobody) when we are root, or ourselves
// otherwise; the child's exit status is body's result.
int AsPlainUser(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (geteuid() == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(120);
    }
    _exit(body());
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The child reports what it saw as an exit status: the stage and the errno in one byte.
int Report(TSerialDriver& d, const std::string& device) {
  if (d.Connect()) return 100;
  const auto& f = d.LastOpenFailure();
  if (f.Device != device) return 101;
  if (f.Stage != Failure::osOpen) return 102;
  return f.Error;  // errno values here stay below 100
}

TEST(OpenFailure, AUserWithoutRightsToTheDeviceIsToldSo) {
  Scratch scratch;
  std::string device;
  PtyDevice dev;  // kept open so the slave stays there
  if (geteuid() == 0) {
    // A device node of root's that others may not open, as /dev/ttyS* outside dialout.
    device = dev.SlavePath();
    ASSERT_EQ(chmod(device.c_str(), 0600), 0);
  } else {
    // Not root: a file of our own that nobody may open stands for the device.
    device = (scratch.path / "locked").string();
    std::ofstream(device) << "x";
    ASSERT_EQ(chmod(device.c_str(), 0), 0);
  }
  const int seen = AsPlainUser([&] {
    TSerialDriver d(nullptr);
    d.SetPortName(device);
    return Report(d, device);
  });
  EXPECT_EQ(seen, EACCES) << "child exit status";
}

TEST(OpenFailure, ATtyHeldExclusivelyIsBusyForAPlainUser) {
  PtyDevice dev;
  ASSERT_EQ(chmod(dev.SlavePath().c_str(), 0666), 0);
  TSerialDriver holder(nullptr);
  holder.SetPortName(dev.SlavePath());
  ASSERT_TRUE(holder.Connect());  // sets the exclusive flag, which root alone may pass
  const int seen = AsPlainUser([&] {
    TSerialDriver d(nullptr);
    d.SetPortName(dev.SlavePath());
    return Report(d, dev.SlavePath());
  });
  EXPECT_EQ(seen, EBUSY) << "child exit status";
}

}  // namespace
