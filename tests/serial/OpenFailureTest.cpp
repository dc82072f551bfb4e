// Why Connect failed, as the driver tells it: the device it tried and the system's reason.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "Child.h"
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
  const fs::path fifo = scratch.path / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Held open here, as many programs hold /dev/null: none of them holds a port.
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  ASSERT_GE(null, 0);
  struct Case {
    std::string name;
    Failure::TStage stage;
    int error;
  } cases[] = {
      {"/dev/nxr4-no-such-device", Failure::osOpen, ENOENT},
      {"", Failure::osOpen, ENOENT},
      {scratch.path.string(), Failure::osOpen, EISDIR},
      // Opens, but is no terminal: no serial port.
      {file.string(), Failure::osOpen, ENOTTY},
      {fifo.string(), Failure::osOpen, ENOTTY},
      {"/dev/null", Failure::osOpen, ENOTTY},
  };
  for (const auto& c : cases) {
    TSerialDriver d(nullptr);
    d.SetPortName(c.name);
    ExpectFailure(d, c.stage, c.name, c.error);
    EXPECT_TRUE(d.LastOpenFailure().Holders.empty()) << c.name;
  }
  ::close(null);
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

// Runs body in a child that is a plain user (nobody, with gid as its only group) when we
// are root, or ourselves otherwise; what body says comes back.
std::string AsPlainUser(const std::function<std::string()>& body, gid_t gid = kNobody) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return "no pipe";
  const nxr4::UniqueFd said(pipeFds[0]);
  nxr4::UniqueFd tell(pipeFds[1]);
  // What it says is a few lines: the pipe holds them until it has ended.
  const int status = testsupport::InFork(
      [&] {
        if (geteuid() == 0) {
          if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(kNobody) != 0) return 120;
        }
        const std::string text = body();
        return write(tell.Get(), text.data(), text.size()) == static_cast<ssize_t>(text.size())
                   ? 0
                   : 121;
      },
      std::chrono::seconds(20));
  tell.Reset();
  if (status != 0) return "child failed: " + std::to_string(status);
  std::string text;
  char buf[256];
  for (ssize_t n; (n = read(said.Get(), buf, sizeof buf)) > 0;)
    text.append(buf, static_cast<std::size_t>(n));
  return text;
}

// A failure as text, one fact a line, so that a child can tell it and a difference shows.
std::string Brief(const Failure& f) {
  std::ostringstream out;
  out << "stage " << int(f.Stage) << "\ndevice " << f.Device << "\nerror " << f.Error << "\n";
  return out.str();
}

std::string Full(const Failure& f) {
  std::ostringstream out;
  out << Brief(f) << "link " << f.LinkTarget << "\n";
  if (f.Access) {
    const auto& a = *f.Access;
    out << "node " << a.path << "\nowner " << a.owner << "\ngroup " << a.group << " (" << a.groupId
        << ")\nmode " << std::oct << a.mode << std::dec << "\nin group " << a.inGroup
        << "\nlisted in group " << a.listedInGroup << "\n";
  }
  return out.str();
}

Failure OpenFailed(const std::string& device, int error) {
  Failure f;
  f.Stage = Failure::osOpen;
  f.Device = device;
  f.Error = error;
  return f;
}

std::string Report(TSerialDriver& d, const std::function<std::string(const Failure&)>& tell) {
  if (d.Connect()) return "connected";
  return tell(d.LastOpenFailure());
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
  const std::string seen = AsPlainUser([&] {
    TSerialDriver d(nullptr);
    d.SetPortName(device);
    return Report(d, Brief);
  });
  EXPECT_EQ(seen, Brief(OpenFailed(device, EACCES)));
}

// What the user needs to mend a refused open: the node behind the port-map entry and its
// links, its owner, group and mode, and whether he is in that group now or at his next login.
TEST(OpenFailure, ARefusedOpenTellsWhoMayOpenTheDevice) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a device node to a group needs root";
  const group* dialout = getgrnam("dialout");
  const passwd* nobody = getpwuid(kNobody);
  if (dialout == nullptr || nobody == nullptr) GTEST_SKIP() << "no dialout group or no nobody";
  const gid_t dialoutId = dialout->gr_gid;
  const gid_t nobodysOwn = nobody->pw_gid;  // what the password database gives nobody
  const group* own = getgrgid(nobodysOwn);
  ASSERT_NE(own, nullptr);
  const std::string ownName = own->gr_name;
  struct Case {
    const char* name;
    gid_t deviceGroup;
    std::string groupName;
    mode_t mode;
    gid_t childGroup;  // the plain user's only group in this login
    bool inGroup;
    bool listed;
  } cases[] = {
      {"root's alone", 0, "root", 0600, nobodysOwn, false, false},
      {"dialout's, the user outside it", dialoutId, "dialout", 0660, nobodysOwn, false, false},
      {"dialout may only read, the user in it", dialoutId, "dialout", 0640, dialoutId, true, false},
      {"the user's own group, not in this login", nobodysOwn, ownName, 0660, dialoutId, false,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch scratch;
    PtyDevice dev;
    ASSERT_EQ(chown(dev.SlavePath().c_str(), 0, c.deviceGroup), 0);
    ASSERT_EQ(chmod(dev.SlavePath().c_str(), c.mode), 0);
    // A port-map entry through a by-id style link, as udev makes them.
    const fs::path byId = scratch.path / "usb-FTDI_FT232R-if00";
    const fs::path entry = scratch.path / "COM7";
    fs::create_symlink(dev.SlavePath(), byId);
    fs::create_symlink(byId, entry);

    Failure expected = OpenFailed(entry.string(), EACCES);
    expected.LinkTarget = byId.string();
    expected.Access = serialport::DeviceAccess{
        dev.SlavePath(), "root", c.groupName, c.deviceGroup, S_IFCHR | c.mode, c.inGroup, c.listed};
    const std::string seen = AsPlainUser(
        [&] {
          TSerialDriver d(nullptr);
          d.SetPortName(entry.string());
          return Report(d, Full);
        },
        c.childGroup);
    EXPECT_EQ(seen, Full(expected));
  }
}

TEST(OpenFailure, ATtyHeldExclusivelyIsBusyForAPlainUser) {
  PtyDevice dev;
  ASSERT_EQ(chmod(dev.SlavePath().c_str(), 0666), 0);
  TSerialDriver holder(nullptr);
  holder.SetPortName(dev.SlavePath());
  ASSERT_TRUE(holder.Connect());  // sets the exclusive flag, which root alone may pass
  const std::string seen = AsPlainUser([&] {
    TSerialDriver d(nullptr);
    d.SetPortName(dev.SlavePath());
    return Report(d, Brief);
  });
  EXPECT_EQ(seen, Brief(OpenFailed(dev.SlavePath(), EBUSY)));
}

}  // namespace
