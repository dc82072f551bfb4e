// The serial driver against the real nxr4-sim, the way the tool exchanges commands:
// purge, send the line, read N + 1 bytes under a silence limit.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>
#include <string>

#include "SerialDrv.h"
#include "SimProcess.h"

namespace {

class SimDriverTest : public testing::Test {
 protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "sim_driver_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    ::setenv("XDG_CONFIG_HOME", config_.Path().c_str(), 1);
  }

  std::string Ask(TSerialDriver& port, const std::string& command, std::uint32_t length,
                  std::uint32_t limitMs = 100) {
    port.FlushBuffers(true, true);
    if (!port.SendZString((command + "\r").c_str())) return "<send failed>";
    char reply[32] = {};
    const auto got = port.ReadData_inTime(reply, length + 1, limitMs);
    return std::string(reply, got);
  }

  simtest::ScratchConfig config_{testing::UnitTest::GetInstance()->current_test_info()->name()};
};

TEST_F(SimDriverTest, ExchangesTheCommandTableThroughThePortMap) {
  simtest::SimProcess sim(config_.Path(), {"--com", "9", "--calibration-time", "200"});
  ASSERT_FALSE(sim.WaitReady().empty());

  TSerialDriver port(nullptr);
  port.SetPort(9);
  port.SetBaudRate(br115200);
  ASSERT_TRUE(port.Connect());

  const struct {
    const char* command;
    std::uint32_t length;
    std::uint32_t limitMs;
    const char* reply;
  } table[] = {
      {"?", 2, 100, "OK\r"},   {"U?", 4, 100, "NXR4\r"},         {"V?", 4, 100, "S100\r"},
      {"DP?", 2, 100, "P0\r"}, {"F?", 2, 100, "F4\r"},           {"D?", 6, 100, "050000\r"},
      {"SON", 2, 100, "OK\r"}, {"CFG92012345", 2, 2000, "OK\r"}, {"D?", 6, 100, "012345\r"},
      {"SON", 2, 100, "OK\r"}, {"CZ", 2, 6000, "OK\r"},          {"CL+005000", 2, 6000, "NG\r"},
  };
  for (const auto& row : table)
    EXPECT_EQ(Ask(port, row.command, row.length, row.limitMs), row.reply) << row.command;

  // Closing and opening again gives the same unit.
  port.Disconnect();
  ASSERT_TRUE(port.Connect());
  EXPECT_EQ(Ask(port, "F?", 2), "F9\r");
}

TEST_F(SimDriverTest, ATrickleIsReadWhileItsGapsStayUnderTheLimit) {
  simtest::SimProcess sim(config_.Path(), {"--com", "10", "--fault", "slow", "--slow-gap", "150"});
  ASSERT_FALSE(sim.WaitReady().empty());
  TSerialDriver port(nullptr);
  port.SetPort(10);
  ASSERT_TRUE(port.Connect());
  // Bytes 150 ms apart: a 1000 ms silence limit takes the whole reply, a 100 ms limit
  // the first byte only (the rest arrives after the read has given up).
  EXPECT_EQ(Ask(port, "U?", 4, 1000), "NXR4\r");
  EXPECT_EQ(Ask(port, "U?", 4, 100), "N");
}

TEST_F(SimDriverTest, AUnitAt38400IsHeardOnlyWhenThePortIsSetTo38400) {
  simtest::SimProcess sim(config_.Path(), {"--com", "11", "--speed", "38400"});
  ASSERT_FALSE(sim.WaitReady().empty());
  TSerialDriver port(nullptr);
  port.SetPort(11);
  port.SetBaudRate(br115200);
  ASSERT_TRUE(port.Connect());
  // The driver sets each speed on the open port, as a search for the unit's speed does.
  const struct {
    TBaudRate rate;
    const char* reply;
  } table[] = {
      {br115200, ""}, {br57600, ""}, {br38400, "OK\r"}, {br57600, ""}, {br38400, "OK\r"},
  };
  for (const auto& row : table) {
    port.SetBaudRate(row.rate);
    EXPECT_EQ(Ask(port, "?", 2, 300), row.reply) << BaudRateOf(row.rate);
  }
}

}  // namespace
