// Why Connect failed, as the driver tells it: the device it tried and the system's reason.
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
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
