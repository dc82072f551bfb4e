// Both directions of the line run at the speed set, whatever speed the tty had before.
#include <gtest/gtest.h>

#include <functional>

#include "PtyDevice.h"
#include "SerialDrv.h"

namespace {

using Speeds = PtyDevice::Speeds;

// A speed without a B constant, left on the tty by us or by another program.
struct Leftover {
  const char* name;
  std::function<void(TSerialDriver&, PtyDevice&)> leave;
  Speeds left;
};

// Ours: set while open, or through a whole connect when closed.
std::function<void(TSerialDriver&, PtyDevice&)> Ours(std::function<void(TSerialDriver&)> set) {
  return [set](TSerialDriver& d, PtyDevice&) {
    set(d);
    if (d.Connected()) return;
    ASSERT_TRUE(d.Connect());
    d.Disconnect();
  };
}

std::function<void(TSerialDriver&, PtyDevice&)> Theirs(Speeds speeds) {
  return [speeds](TSerialDriver&, PtyDevice& dev) { dev.SetLineSpeeds(speeds); };
}

const Leftover kLeftovers[] = {
    {"br14400", Ours([](TSerialDriver& d) { d.SetBaudRate(br14400); }), {14400, 14400}},
    {"br56000", Ours([](TSerialDriver& d) { d.SetBaudRate(br56000); }), {56000, 56000}},
    {"br128000", Ours([](TSerialDriver& d) { d.SetBaudRate(br128000); }), {128000, 128000}},
    {"br256000", Ours([](TSerialDriver& d) { d.SetBaudRate(br256000); }), {256000, 256000}},
    {"BaudRateValue 250000",
     Ours([](TSerialDriver& d) { d.SetBaudRateValue(250000); }),
     {250000, 250000}},
    {"another program's 31250", Theirs({31250, 31250}), {31250, 31250}},
    {"another program's split 1000/76800", Theirs({1000, 76800}), {1000, 76800}},
};

const TBaudRate kStandard[] = {br110,  br300,   br600,   br1200,  br2400,  br4800,
                               br9600, br19200, br38400, br57600, br115200};

TEST(LineSpeed, AStandardSpeedAfterACustomOneSetsBothDirections) {
  PtyDevice dev;
  TSerialDriver driver(nullptr);
  driver.SetPortName(dev.SlavePath());
  for (const bool whileOpen : {false, true}) {
    if (whileOpen) {
      ASSERT_TRUE(driver.Connect());
    }
    for (const auto& before : kLeftovers) {
      for (const TBaudRate rate : kStandard) {
        const std::uint32_t bps = BaudRateOf(rate);
        SCOPED_TRACE(testing::Message() << before.name << " then " << bps
                                        << (whileOpen ? " while open" : " on connect"));
        before.leave(driver, dev);
        ASSERT_EQ(dev.LineSpeeds(), before.left);
        driver.SetBaudRate(rate);
        if (!whileOpen) {
          ASSERT_TRUE(driver.Connect());
        }
        EXPECT_EQ(dev.LineSpeeds(), (Speeds{bps, bps}));
        if (!whileOpen) driver.Disconnect();
      }
    }
    ASSERT_EQ(driver.Connected(), whileOpen);
    driver.Disconnect();
  }
}

// The other way round: a custom speed after a standard one, or after split directions.
TEST(LineSpeed, ACustomSpeedSetsBothDirections) {
  PtyDevice dev;
  TSerialDriver driver(nullptr);
  driver.SetPortName(dev.SlavePath());
  const Speeds before[] = {{9600, 9600}, {1000, 76800}};
  for (const auto& left : before) {
    dev.SetLineSpeeds(left);
    driver.SetBaudRate(br128000);
    ASSERT_TRUE(driver.Connect());
    EXPECT_EQ(dev.LineSpeeds(), (Speeds{128000, 128000}));
    driver.SetBaudRateValue(250000);
    EXPECT_EQ(dev.LineSpeeds(), (Speeds{250000, 250000}));
    driver.Disconnect();
  }
}

}  // namespace
