/*
 * Builds a small device tree in the temporary directory and checks which serial ports are found
 * there, with what USB facts, and which by-id name belongs to a path. The fixture's DevicePaths
 * carries the three folders of that tree into SerialDevices and ByIdName, so the machine's own
 * adapters do not change the results. Plain files stand in for the nodes, except in the last test,
 * which needs the real /dev/null and /dev/zero to compare device nodes.
 */
#include "SerialDevices.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace ctl {
namespace {

namespace fs = std::filesystem;

// A sysfs and /dev of our own: two USB adapters, built-in UARTs with and without hardware,
// a ttyS that has no device node, and a console that is no serial port.
class FakeSystem : public ::testing::Test {
 protected:
  // Clears the tree first, because a killed run with the same process id may have left links
  // behind and creating them again would throw. The paths are set before the first Tty() call,
  // which builds on them.
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("nxr4ctl-sys-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    paths_ = {root_ / "sys/class/tty", root_ / "dev", root_ / "dev/serial/by-id"};
    for (const char* dir : {"sys/class/tty", "dev/serial/by-id", "devices/usb1/1-1/1-1:1.0/ttyUSB0",
                            "devices/usb1/1-2/1-2:1.0"})
      fs::create_directories(root_ / dir);
    Write("devices/usb1/1-1/idVendor", "0403");
    Write("devices/usb1/1-1/idProduct", "6001");
    Write("devices/usb1/1-1/product", "FT232R USB UART");
    // This adapter gets no product file, and the test expects an empty product for it while its
    // ids are still read.
    Write("devices/usb1/1-2/idVendor", "2341");
    Write("devices/usb1/1-2/idProduct", "0043");
    // The two device links end at different depths: the ids lie two folders above the target of
    // ttyUSB0 but one above that of ttyACM0, so a lookup with a fixed number of steps up would
    // miss one of them.
    Tty("ttyUSB0", root_ / "devices/usb1/1-1/1-1:1.0/ttyUSB0");
    Tty("ttyACM0", root_ / "devices/usb1/1-2/1-2:1.0");
    // A type of "0" marks the UART without hardware, so ttyS1 must stay out of the list although
    // its node exists.
    for (const auto& [name, type] :
         {std::pair{"ttyS0", "4"}, {"ttyS1", "0"}, {"ttyS2", "4"}, {"ttyS10", "4"}}) {
      Tty(name, {});
      Write(std::string("sys/class/tty/") + name + "/type", type);
    }
    Tty("tty0", {});
    fs::remove(root_ / "dev/ttyS2");  // a UART without its node
    // Read from dev/serial/by-id, "../../ttyUSB0" leads to dev/ttyUSB0 in this tree.
    fs::create_symlink("../../ttyUSB0", root_ / "dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0");
  }
  void TearDown() override { fs::remove_all(root_); }

  void Write(const std::string& file, const std::string& text) {
    std::ofstream(root_ / file) << text << "\n";
  }
  // An empty device path leaves out the "device" link, as for tty0. The node is an ordinary file,
  // so ttyS2 can lose its node again by a plain remove.
  void Tty(const std::string& name, const fs::path& device) {
    fs::create_directories(paths_.sysTty / name);
    if (!device.empty()) fs::create_directory_symlink(device, paths_.sysTty / name / "device");
    std::ofstream(paths_.dev / name).put('\n');
  }

  fs::path root_;
  DevicePaths paths_;
};

TEST_F(FakeSystem, ListsRealSerialDevicesWithTheirUsbFactsInOrder) {
  const auto devices = SerialDevices(paths_);
  const struct {
    const char* node;
    std::string byId;
    const char* usb;
    const char* product;
  } expected[] = {
      {"ttyACM0", "", "2341:0043", ""},
      {"ttyS0", "", "", ""},
      {"ttyS10", "", "", ""},
      {"ttyUSB0", (paths_.byId / "usb-FTDI_FT232R_A1-if00-port0").string(), "0403:6001",
       "FT232R USB UART"},
  };
  // Fatal, because the loop below uses the index for both lists and would run past the expected
  // rows if more devices were found.
  ASSERT_EQ(devices.size(), std::size(expected));
  for (std::size_t i = 0; i < devices.size(); ++i) {
    const auto& e = expected[i];
    EXPECT_EQ(devices[i].node, (paths_.dev / e.node).string());
    EXPECT_EQ(devices[i].byId, e.byId) << e.node;
    EXPECT_EQ(devices[i].usb, e.usb) << e.node;
    EXPECT_EQ(devices[i].product, e.product) << e.node;
  }
}

// A port without a by-id link and a path that does not exist both give an empty name, not an
// exception.
TEST_F(FakeSystem, ByIdNameFollowsEveryWayToTheSameDevice) {
  const std::string name = (paths_.byId / "usb-FTDI_FT232R_A1-if00-port0").string();
  EXPECT_EQ(ByIdName(paths_.dev / "ttyUSB0", paths_), name);
  // Through a port map link as well.
  fs::create_symlink(paths_.dev / "ttyUSB0", root_ / "COM5");
  EXPECT_EQ(ByIdName(root_ / "COM5", paths_), name);
  EXPECT_EQ(ByIdName(paths_.dev / "ttyS0", paths_), "");
  EXPECT_EQ(ByIdName(root_ / "nothing", paths_), "");
}

// Device nodes are what the real /dev holds: two names of one node are the same device.
TEST_F(FakeSystem, ByIdNameKnowsRealDeviceNodes) {
  // Just the link is made in the test tree; its target is the machine's own null device.
  fs::create_symlink("/dev/null", paths_.byId / "usb-Null_Device-if00");
  EXPECT_EQ(ByIdName("/dev/null", paths_), (paths_.byId / "usb-Null_Device-if00").string());
  // Both are character devices, so an equal kind of file is not enough to count as the same
  // device.
  EXPECT_EQ(ByIdName("/dev/zero", paths_), "");
  EXPECT_TRUE(SameDevice(paths_.byId / "usb-Null_Device-if00", "/dev/null"));
  EXPECT_FALSE(SameDevice("/dev/null", "/dev/zero"));
}

}  // namespace
}  // namespace ctl
