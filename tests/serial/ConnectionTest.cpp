/*
 * Drives a serial driver against one end of a pseudo-terminal while the test acts as the device at
 * the other end. The fixture gives each test a new terminal and a closed driver that already has
 * its path, so a test starts by connecting or by changing settings first. Results are checked from
 * three sides: the driver's own state, the bytes that arrive at the other end, and the line
 * settings read back from the terminal. Several tests rely on an open port being exclusive: a
 * second driver can connect only once the first has really let go.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "Child.h"
#include "PtyDevice.h"
#include "SerialDrv.h"

namespace {

namespace fs = std::filesystem;

// The order of the members matters: the driver is declared last, so it is destroyed first and
// closes its port while the terminal still exists.
class SerialConnection : public testing::Test {
 protected:
  SerialConnection() { driver.SetPortName(dev.SlavePath()); }

  PtyDevice dev;
  TSerialDriver driver{nullptr};
};

TEST_F(SerialConnection, ConnectOpensStartsPollingAndDisconnectCloses) {
  ASSERT_TRUE(driver.Connect());
  EXPECT_TRUE(driver.Connected());
  EXPECT_GE(driver.PortHandle(), 0);
  EXPECT_TRUE(driver.PollTimerRunning());

  const int handle = driver.PortHandle();
  EXPECT_TRUE(driver.Connect());  // already open: nothing reopened
  EXPECT_EQ(driver.PortHandle(), handle);

  driver.Disconnect();
  EXPECT_FALSE(driver.Connected());
  EXPECT_EQ(driver.PortHandle(), TSerialDriver::kInvalidHandle);
  EXPECT_FALSE(driver.PollTimerRunning());
  // A repeated disconnect must do no harm and leave the driver closed.
  driver.Disconnect();
  EXPECT_FALSE(driver.Connected());
}

TEST_F(SerialConnection, ReconnectKeepsTheSettings) {
  driver.SetBaudRate(br57600);
  ASSERT_TRUE(driver.Connect());
  driver.Disconnect();
  ASSERT_TRUE(driver.Connect());
  EXPECT_EQ(driver.BaudRate(), br57600);
  // Line settings belong to the terminal, not to one descriptor, so the test's own descriptor
  // shows what the driver has set.
  termios tio{};
  ASSERT_EQ(tcgetattr(dev.SlaveFd(), &tio), 0);
  EXPECT_EQ(cfgetospeed(&tio), B57600);
}

TEST_F(SerialConnection, LineIsRawBothWays) {
  ASSERT_TRUE(driver.Connect());
  // In the usual line mode these bytes would not pass unchanged: a carriage return can become a
  // newline, 0x03 raises an interrupt and 0x11 is taken as flow control. All six must arrive.
  dev.Send("A\rB\n\x03\x11");
  char buf[8] = {};
  ASSERT_EQ(driver.ReadData_inTime(buf, 6, 500), 6u);
  EXPECT_EQ(std::string(buf, 6), "A\rB\n\x03\x11");
  // On output, a terminal that is not raw could put a carriage return before the newline. The
  // second Receive would catch such an extra byte.
  ASSERT_TRUE(driver.SendZString("X\n\r"));
  EXPECT_EQ(dev.Receive(3, 500), "X\n\r");
  EXPECT_EQ(dev.Receive(1, 50), "");  // and nothing added
}

TEST_F(SerialConnection, UnopenableNamesFailAndLeaveTheDriverClosed) {
  // The process id in the name keeps test runs at the same time from sharing the file.
  const fs::path file = fs::temp_directory_path() / ("nxr4-not-a-tty-" + std::to_string(getpid()));
  std::ofstream(file) << "x";
  // A missing device, an empty name, a plain file and a folder. The plain file can be opened, so
  // there the failure has to come from its not being a terminal.
  const std::string names[] = {"/dev/nxr4-no-such-device", "", file.string(),
                               fs::temp_directory_path().string()};
  for (const auto& name : names) {
    TSerialDriver d(nullptr);
    d.SetPortName(name);
    EXPECT_FALSE(d.Connect()) << name;
    EXPECT_FALSE(d.Connected()) << name;
    EXPECT_EQ(d.PortHandle(), TSerialDriver::kInvalidHandle) << name;
    EXPECT_FALSE(d.PollTimerRunning()) << name;
  }
  fs::remove(file);
}

TEST_F(SerialConnection, RefusedSettingsCloseThePortAgain) {
  // The port itself can be opened, but a speed of 0 is refused when the settings are applied, so
  // this reaches the path that has to close it again.
  driver.SetBaudRateValue(0);
  EXPECT_FALSE(driver.Connect());
  EXPECT_FALSE(driver.Connected());
  // Nothing of the failed open is left holding the device.
  TSerialDriver other(nullptr);
  other.SetPortName(dev.SlavePath());
  EXPECT_TRUE(other.Connect());
}

TEST_F(SerialConnection, SpeedsWithoutATermiosConstantStillConnect) {
  // The same driver goes through all of them in turn. Only the connecting is checked, not the
  // speed that ends up on the line.
  const std::function<void(TSerialDriver&)> speeds[] = {
      [](TSerialDriver& d) { d.SetBaudRate(br14400); },
      [](TSerialDriver& d) { d.SetBaudRate(br56000); },
      [](TSerialDriver& d) { d.SetBaudRate(br128000); },
      [](TSerialDriver& d) { d.SetBaudRate(br256000); },
      [](TSerialDriver& d) { d.SetBaudRateValue(250000); },
  };
  for (const auto& set : speeds) {
    set(driver);
    EXPECT_TRUE(driver.Connect()) << driver.BaudRateValue();
    driver.Disconnect();
  }
}

TEST_F(SerialConnection, SecondOpenIsRefusedInThisAndAnotherProcess) {
  ASSERT_TRUE(driver.Connect());
  TSerialDriver second(nullptr);
  second.SetPortName(dev.SlavePath());
  EXPECT_FALSE(second.Connect());
  EXPECT_FALSE(second.Connected());

  // The function runs in a forked process and its result comes back as the exit status, so 0 means
  // the open was refused there as well.
  const int status = testsupport::InFork(
      [&] {
        TSerialDriver other(nullptr);
        other.SetPortName(dev.SlavePath());
        return other.Connect() ? 1 : 0;
      },
      std::chrono::seconds(10));
  EXPECT_EQ(status, 0) << "another process opened the port (1), or did not end (-1)";

  driver.Disconnect();
  // The refusal was only due to the first driver: the same object connects as soon as the port is
  // free.
  EXPECT_TRUE(second.Connect());
}

TEST_F(SerialConnection, DestroyingAnOpenDriverOrItsOwnerReleasesThePort) {
  auto first = std::make_unique<TSerialDriver>(nullptr);
  first->SetPortName(dev.SlavePath());
  ASSERT_TRUE(first->Connect());
  // Shows that the first driver really holds the port; without this, the successful connect after
  // the reset would prove nothing.
  EXPECT_FALSE(driver.Connect());
  first.reset();
  ASSERT_TRUE(driver.Connect());
  driver.Disconnect();

  auto owner = std::make_unique<fw::TComponent>(nullptr);
  // The owner deletes its components when it is destroyed, so the test must not delete this
  // pointer or use it after the reset.
  auto* owned = new TSerialDriver(owner.get());  // owned by owner
  owned->SetPortName(dev.SlavePath());
  ASSERT_TRUE(owned->Connect());
  owner.reset();
  EXPECT_TRUE(driver.Connect());
}

TEST_F(SerialConnection, PortMapEntryNamesTheDevice) {
  const fs::path config =
      fs::temp_directory_path() / ("nxr4-serial-config-" + std::to_string(getpid()));
  fs::create_directories(config / "nxr4cal" / "ports");
  fs::create_symlink(dev.SlavePath(), config / "nxr4cal" / "ports" / "COM7");
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  const std::string savedValue = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);

  TSerialDriver d(nullptr);
  d.SetPort(7);
  const bool connected = d.Connect();
  // The variable is put back before the ASSERT, which may return from the test and would otherwise
  // leave later tests with this folder.
  if (saved)
    setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  ASSERT_TRUE(connected);
  // The driver keeps the COM name it was given; the link is used only to find the device to open.
  EXPECT_EQ(d.PortName(), "\\\\.\\COM7");
  dev.Send("z");
  std::uint8_t b = 0;
  EXPECT_TRUE(d.ReadByte(b));
  EXPECT_EQ(b, 'z');
  d.Disconnect();
  fs::remove_all(config);
}

TEST_F(SerialConnection, PortAndQueueSizesAreFixedWhileOpen) {
  ASSERT_TRUE(driver.Connect());
  driver.SetPort(5);
  driver.SetPortName("/dev/null");
  driver.SetInBufSize(4096);
  driver.SetOutBufSize(4096);
  driver.SetPacketSize(3000);  // would need a larger buffer: refused while open
  // All these calls are ignored without an error: the port is still the custom one from the
  // fixture's path, and both queues keep their 2048 bytes.
  EXPECT_EQ(driver.Port(), pnCustom);
  EXPECT_EQ(driver.PortName(), dev.SlavePath());
  EXPECT_EQ(driver.InBufSize(), 2048u);
  EXPECT_EQ(driver.OutBufSize(), 2048u);
  EXPECT_EQ(driver.PacketSize(), -1);
  // A size that fits the present buffer of 2048 bytes is accepted even while the port is open.
  driver.SetPacketSize(1000);
  EXPECT_EQ(driver.PacketSize(), 1000);
}

TEST_F(SerialConnection, EveryLineSettingWriteReappliesAndPurgesBothWays) {
  // Each setter writes back the value already in force, so the test shows that a write takes
  // effect even when nothing changes.
  const std::pair<const char*, std::function<void(TSerialDriver&)>> setters[] = {
      {"BaudRate", [](TSerialDriver& d) { d.SetBaudRate(d.BaudRate()); }},
      {"BaudRateValue", [](TSerialDriver& d) { d.SetBaudRateValue(d.BaudRateValue()); }},
      {"DataBits", [](TSerialDriver& d) { d.SetDataBits(d.DataBits()); }},
      {"StopBits", [](TSerialDriver& d) { d.SetStopBits(d.StopBits()); }},
      {"Parity", [](TSerialDriver& d) { d.SetParity(d.Parity()); }},
      {"HwFlow", [](TSerialDriver& d) { d.SetHwFlowControl(d.HwFlow()); }},
      {"SwFlow", [](TSerialDriver& d) { d.SetSwFlowControl(d.SwFlow()); }},
  };
  ASSERT_TRUE(driver.Connect());
  for (const auto& [name, set] : setters) {
    dev.Send("stale");
    // Waits until all five bytes are queued. Otherwise the zero count below could simply mean that
    // they had not arrived yet.
    ASSERT_TRUE(WaitQueued(driver, 5)) << name;
    ASSERT_TRUE(driver.SendZString("out")) << name;
    set(driver);
    EXPECT_EQ(driver.CountRX(), 0u) << name;
    // A pty hands written bytes on at once or a moment later, so whether the purge still
    // catches them there is a race; only an empty output queue can be checked.
    EXPECT_EQ(driver.OutFreeSpace(), driver.OutBufSize()) << name;
    // Takes away whatever part of "out" got through, so it does not pile up for the next setter.
    dev.Receive(3, 50);
    EXPECT_TRUE(driver.Connected()) << name;
  }
  // The speed written while open reaches the line.
  driver.SetBaudRate(br38400);
  termios tio{};
  ASSERT_EQ(tcgetattr(dev.SlaveFd(), &tio), 0);
  EXPECT_EQ(cfgetospeed(&tio), B38400);
}

TEST_F(SerialConnection, FlushBuffersPurgesTheChosenSides) {
  // A closed port has nothing to purge, and the call reports that as a failure.
  EXPECT_FALSE(driver.FlushBuffers(true, true));
  ASSERT_TRUE(driver.Connect());
  dev.Send("12345");
  ASSERT_TRUE(WaitQueued(driver, 5));
  // The first argument selects the receiving side, the second the sending side. Here only the
  // sending side is purged, so the five received bytes stay.
  EXPECT_TRUE(driver.FlushBuffers(false, true));
  EXPECT_EQ(driver.CountRX(), 5u);
  EXPECT_TRUE(driver.FlushBuffers(false, false));
  EXPECT_EQ(driver.CountRX(), 5u);
  EXPECT_TRUE(driver.FlushBuffers(true, false));
  EXPECT_EQ(driver.CountRX(), 0u);
}

TEST_F(SerialConnection, SetHandleAdoptsAndDetaches) {
  const int fd = open(dev.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  termios tio{};
  ASSERT_EQ(tcgetattr(fd, &tio), 0);
  // Raw mode lets "hi" be read although no line end follows it.
  cfmakeraw(&tio);
  ASSERT_EQ(tcsetattr(fd, TCSANOW, &tio), 0);

  driver.SetHandle(fd);
  EXPECT_TRUE(driver.Connected());
  EXPECT_EQ(driver.PortHandle(), fd);
  EXPECT_TRUE(driver.PollTimerRunning());
  dev.Send("hi");
  char buf[2] = {};
  EXPECT_EQ(driver.ReadData_inTime(buf, 2, 500), 2u);
  EXPECT_EQ(std::string(buf, 2), "hi");
  driver.SetHandle(fd);  // the same handle: nothing happens
  EXPECT_EQ(driver.PortHandle(), fd);

  // Detaching hands the descriptor back to the caller: the driver forgets it and stops polling,
  // but does not close it.
  driver.SetHandle(TSerialDriver::kDetachHandle);
  EXPECT_FALSE(driver.Connected());
  EXPECT_FALSE(driver.PollTimerRunning());
  EXPECT_NE(fcntl(fd, F_GETFD), -1) << "a detached handle must stay open";

  // The detached descriptor is still usable, so it can be adopted again. This time the driver is
  // told to close it, after which fcntl fails on the number.
  driver.SetHandle(fd);
  driver.SetHandle(TSerialDriver::kInvalidHandle);
  EXPECT_FALSE(driver.Connected());
  EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the invalid handle closes the adopted one";
}

}  // namespace
