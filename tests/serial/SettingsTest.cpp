/*
 * Pins down the driver's settings without opening a port: initial values, clamping, and the way
 * one setting moves another. Most tests build a fresh TSerialDriver, call a setter and read the
 * result back through the getters, which show the stored value rather than the requested one. The
 * last tests cover the free functions that turn a baud rate into a speed and a byte count into a
 * waiting time.
 */
#include <gtest/gtest.h>

#include <functional>

#include "SerialDrv.h"

namespace {

// Sizes and enumerator values are checked while compiling, so a widened type or a reordered enum
// stops the build.
static_assert(sizeof(TPortNumber) == 1 && sizeof(TBaudRate) == 1 && sizeof(TDataBits) == 1 &&
              sizeof(TStopBits) == 1 && sizeof(TParity) == 1 && sizeof(THwFlowControl) == 1 &&
              sizeof(TSwFlowControl) == 1 && sizeof(TPacketMode) == 1);
static_assert(pnCOM16 == 16 && br256000 == 15 && db8BITS == 3 && sb2BITS == 2 && ptSPACE == 4 &&
              hfRTSCTS == 2 && sfXONXOFF == 1 && pmPass == 1 && lsCD == 3);

TEST(SerialSettings, NewInstanceHasTheInitialValues) {
  TSerialDriver d(nullptr);
  EXPECT_FALSE(d.Connected());
  EXPECT_EQ(d.PortHandle(), TSerialDriver::kInvalidHandle);
  EXPECT_EQ(d.Port(), pnCOM1);
  EXPECT_EQ(d.PortName(), "\\\\.\\COM1");
  EXPECT_EQ(d.BaudRate(), br9600);
  EXPECT_EQ(d.BaudRateValue(), 9600u);
  EXPECT_EQ(d.DataBits(), db8BITS);
  EXPECT_EQ(d.StopBits(), sb1BITS);
  EXPECT_EQ(d.Parity(), ptNONE);
  EXPECT_EQ(d.HwFlow(), hfNONERTSON);
  EXPECT_EQ(d.SwFlow(), sfNONE);
  EXPECT_EQ(d.InBufSize(), 2048u);
  EXPECT_EQ(d.OutBufSize(), 2048u);
  EXPECT_EQ(d.ReceiveBuffer().size(), 2048u);
  EXPECT_EQ(d.PacketSize(), -1);
  EXPECT_EQ(d.PacketTimeout(), -1);
  EXPECT_EQ(d.PacketMode, pmDiscard);
  EXPECT_EQ(d.PollingDelay(), 50);
  EXPECT_TRUE(d.EnableDTROnOpen);
  EXPECT_EQ(d.OutputTimeout, 500);
  EXPECT_EQ(d.InputTimeout, 200u);
  EXPECT_FALSE(d.CheckLineStatus);
  EXPECT_FALSE(d.OnReceiveData);
  EXPECT_FALSE(d.OnReceivePacket);
  EXPECT_EQ(d.PacketStartTime(), TSerialDriver::kNoTime);
  EXPECT_EQ(d.PollPauseCount(), 0);
  EXPECT_FALSE(d.PollTimerRunning());
}

TEST(SerialSettings, OwnerDestroysTheDriver) {
  // Declared on the stack, so its destructor runs at the end of the test. The test has no delete
  // for the driver, as the owner does that.
  fw::TComponent owner(nullptr);
  auto* driver = new TSerialDriver(&owner);  // owned by owner
  ASSERT_EQ(owner.ComponentCount(), 1u);
  EXPECT_EQ(owner.Components(0), driver);
}

struct PortCase {
  std::uint8_t value;
  TPortNumber port;
  const char* name;
};

TEST(SerialSettings, SetPortNamesTheComPortOrKeepsTheName) {
  const PortCase cases[] = {
      {3, pnCOM3, "\\\\.\\COM3"},
      {16, pnCOM16, "\\\\.\\COM16"},
      {21, static_cast<TPortNumber>(21), "\\\\.\\COM21"},
      {255, static_cast<TPortNumber>(255), "\\\\.\\COM255"},
      {0, pnCustom, "/dev/ttyUSB0"},  // 0 keeps the name set before
  };
  for (const auto& c : cases) {
    TSerialDriver d(nullptr);
    // Every row starts from a custom name, so the rows with a number show it being replaced and
    // the row with 0 shows it being kept.
    d.SetPortName("/dev/ttyUSB0");
    EXPECT_EQ(d.Port(), pnCustom);
    d.SetPort(c.value);
    EXPECT_EQ(d.Port(), c.port) << int(c.value);
    EXPECT_EQ(d.PortName(), c.name) << int(c.value);
  }
}

TEST(SerialSettings, BaudRateAndItsValueFollowEachOther) {
  TSerialDriver d(nullptr);
  d.SetBaudRate(br38400);
  EXPECT_EQ(d.BaudRateValue(), 38400u);
  // Choosing brCustom brings no speed of its own, so the last value, 38400, stays in force.
  d.SetBaudRate(brCustom);
  EXPECT_EQ(d.BaudRate(), brCustom);
  EXPECT_EQ(d.BaudRateValue(), 38400u);
  // Starts from a named rate so that the next call has to move the setting back to brCustom.
  d.SetBaudRate(br115200);
  d.SetBaudRateValue(250000);
  EXPECT_EQ(d.BaudRate(), brCustom);
  EXPECT_EQ(d.BaudRateValue(), 250000u);
}

struct ClampCase {
  std::uint32_t value;
  std::uint32_t stored;
};

TEST(SerialSettings, QueueSizesAreClamped) {
  // The range is 128 to 8192, both ends included. The largest 32-bit value must clamp as well,
  // which would fail if it were handled as a signed number.
  const ClampCase cases[] = {{0, 128},     {100, 128},    {128, 128},         {2000, 2000},
                             {8192, 8192}, {10000, 8192}, {0xFFFFFFFFu, 8192}};
  for (const auto& c : cases) {
    TSerialDriver d(nullptr);
    d.SetInBufSize(c.value);
    d.SetOutBufSize(c.value);
    EXPECT_EQ(d.InBufSize(), c.stored) << c.value;
    EXPECT_EQ(d.OutBufSize(), c.stored) << c.value;
    ASSERT_EQ(d.ReceiveBuffer().size(), c.stored);
    // The buffer must hold only zeros after it has been resized.
    for (auto b : d.ReceiveBuffer()) ASSERT_EQ(b, 0);
  }
}

TEST(SerialSettings, PacketSizeNeverOutgrowsTheReceiveBuffer) {
  TSerialDriver d(nullptr);
  // A packet must fit in the receive buffer, so 4000 lifts the buffer from its initial 2048 to
  // 4000.
  d.SetPacketSize(4000);
  EXPECT_EQ(d.PacketSize(), 4000);
  EXPECT_EQ(d.InBufSize(), 4000u);
  EXPECT_EQ(d.ReceiveBuffer().size(), 4000u);
  // With a packet size of 4000 in force, a request for 1000 is raised to 4000.
  d.SetInBufSize(1000);
  EXPECT_EQ(d.InBufSize(), 4000u);
  EXPECT_EQ(d.ReceiveBuffer().size(), 4000u);
  // Shrinking the packet leaves the buffer alone; it does not fall back to the 1000 asked for
  // earlier.
  d.SetPacketSize(100);
  EXPECT_EQ(d.PacketSize(), 100);
  EXPECT_EQ(d.InBufSize(), 4000u);
  // Zero and negative sizes are all stored as -1, the same value a new driver has.
  d.SetPacketSize(0);
  EXPECT_EQ(d.PacketSize(), -1);
  d.SetPacketSize(-7);
  EXPECT_EQ(d.PacketSize(), -1);
  // Past the largest buffer: clamped to it instead of handed back and forth.
  d.SetPacketSize(9000);
  EXPECT_EQ(d.PacketSize(), 8192);
  EXPECT_EQ(d.InBufSize(), 8192u);
  EXPECT_EQ(d.ReceiveBuffer().size(), 8192u);
}

struct TimeoutCase {
  std::int32_t value;
  std::int32_t stored;
};

TEST(SerialSettings, PacketTimeoutBelowThePollingPeriodIsRaised) {
  // The polling delay is 50 here. A positive timeout below it becomes 70, which is 1.4 times the
  // delay, while 50 itself is accepted. So 49 ends up larger than 50 does. Zero and negative
  // values become -1.
  const TimeoutCase cases[] = {{10, 70},     {49, 70}, {50, 50}, {51, 51},
                               {1000, 1000}, {0, -1},  {-1, -1}, {-300, -1}};
  for (const auto& c : cases) {
    TSerialDriver d(nullptr);
    d.SetPacketTimeout(c.value);
    EXPECT_EQ(d.PacketTimeout(), c.stored) << c.value;
  }
}

TEST(SerialSettings, PollingDelayHasAFloorAndRecomputesThePacketTimeout) {
  // Delays under 5 are raised to 5.
  const std::pair<std::uint16_t, std::uint16_t> cases[] = {{0, 5}, {2, 5}, {5, 5}, {100, 100}};
  for (const auto& [value, stored] : cases) {
    TSerialDriver d(nullptr);
    d.SetPollingDelay(value);
    EXPECT_EQ(d.PollingDelay(), stored) << value;
  }
  TSerialDriver d(nullptr);
  d.SetPacketTimeout(10);
  ASSERT_EQ(d.PacketTimeout(), 70);
  // The stored 70 is now below the delay of 100, so it is raised by the same factor to 140.
  d.SetPollingDelay(100);
  EXPECT_EQ(d.PacketTimeout(), 140);
  // Lowering the delay does not undo that: 140 is not below 50, and the 10 first asked for is no
  // longer known.
  d.SetPollingDelay(50);
  EXPECT_EQ(d.PacketTimeout(), 140);
  // A timeout of -1 is below every delay, yet it must not be raised when the delay changes.
  d.SetPacketTimeout(-1);
  d.SetPollingDelay(200);
  EXPECT_EQ(d.PacketTimeout(), -1);
}

TEST(SerialUnit, BaudRateOfGivesTheNamedSpeed) {
  // Indexed by the enumerator's own value, so the order must match TBaudRate; br256000 is 15, the
  // last entry.
  const std::uint32_t expected[] = {0,     110,   300,   600,   1200,  2400,   4800,   9600,
                                    14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};
  for (int r = brCustom; r <= br256000; ++r)
    EXPECT_EQ(BaudRateOf(static_cast<TBaudRate>(r)), expected[r]) << r;
}

struct DelayCase {
  TBaudRate rate;
  std::uint32_t count;
  std::uint32_t ms;
};

TEST(SerialUnit, DelayForRXIsTheLineTimeRoundedHalfToEven) {
  // A byte counts as ten bits: 100 bytes at 9600 take 1000 / 9600 s, or 104.17 ms, giving 104.
  // Three bytes at 2400 take exactly 12.5 ms and go to the even 12. The last row would pass the
  // 32-bit range and stops at its largest value.
  const DelayCase cases[] = {{br9600, 100, 104},   {br2400, 3, 12},
                             {br115200, 1000, 87}, {br110, 1, 91},
                             {br9600, 0, 0},       {br256000, 1, 0},
                             {brCustom, 100, 0},   {br110, 0xFFFFFFFFu, 0xFFFFFFFFu}};
  for (const auto& c : cases)
    EXPECT_EQ(DelayForRX(c.rate, c.count), c.ms) << int(c.rate) << " " << c.count;
  // 62.5 and 187.5 exactly: halves go to the even neighbour.
  EXPECT_EQ(DelayForRXAt(160, 1), 62u);
  EXPECT_EQ(DelayForRXAt(160, 3), 188u);
  // A speed of zero gives no delay instead of a division by zero.
  EXPECT_EQ(DelayForRXAt(0, 10), 0u);
}

}  // namespace
