/*
 * Runs the driver's sends and reads against a pseudo-terminal that plays the device, and once
 * against a port that was never opened. SerialTransfer connects the driver to the pty's slave; the
 * test then acts as the device through dev, from a second thread when both sides must move at
 * once. Time limits are checked from both sides, with kSlack as the margin above, and processor
 * time shows whether a wait slept or spun. Reads share InputTimeout, which the calls with a limit
 * of their own overwrite.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "Elapsed.h"
#include "PtyDevice.h"
#include "SerialDrv.h"

namespace {

using serialtest::Clock;
using serialtest::kSlack;
using serialtest::MsSince;

TEST(SerialClosedPort, EveryOperationAnswersWithoutTouchingAnything) {
  TSerialDriver d(nullptr);
  // The filler 0xEE shows whether a failed read wrote into the caller's buffer.
  std::uint8_t buf[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(d.ReadData(buf, 4), 0u);
  EXPECT_EQ(d.ReadData_cr(buf, 4), 0u);
  EXPECT_EQ(d.ReadData_inTime(buf, 4, 1000), 0u);
  // The limit is stored even though the read itself fails at once.
  EXPECT_EQ(d.InputTimeout, 1000u);
  EXPECT_EQ(d.ReadData_inTime_cr(buf, 4, 300), 0u);
  EXPECT_EQ(d.InputTimeout, 300u);
  std::uint8_t b = 0;
  EXPECT_FALSE(d.ReadByte(b));
  char c = 0;
  EXPECT_FALSE(d.ReadChar(c));
  for (auto x : buf) EXPECT_EQ(x, 0xEE);
  EXPECT_EQ(d.PollPauseCount(), 0);

  EXPECT_EQ(d.SendDataEx("abc", 3, 100), 0u);
  EXPECT_EQ(d.SendData("abc", 3), 0u);
  EXPECT_FALSE(d.SendByte(1));
  EXPECT_FALSE(d.SendChar('x'));
  EXPECT_FALSE(d.SendString("x"));
  EXPECT_FALSE(d.SendZString("x"));
  // An empty string counts as sent, since no byte is left over, even with the port closed.
  EXPECT_TRUE(d.SendString(""));
  EXPECT_TRUE(d.SendZString(""));

  // On a closed port both counts answer 65535, which sets it apart from an open port with nothing
  // queued.
  EXPECT_EQ(d.CountRX(), 65535u);
  EXPECT_EQ(d.OutFreeSpace(), 65535u);
  EXPECT_TRUE(d.GetLineStatus().Empty());
  d.ToggleDTR(true);
  d.ToggleRTS(false);
  EXPECT_FALSE(d.Connected());
}

class SerialTransfer : public testing::Test {
 protected:
  void SetUp() override {
    driver.SetPortName(dev.SlavePath());
    ASSERT_TRUE(driver.Connect());
  }

  // Declared before driver, so it is destroyed after it and the pty outlives the connection.
  PtyDevice dev;
  TSerialDriver driver{nullptr};
};

TEST_F(SerialTransfer, SendsReachTheDevice) {
  EXPECT_TRUE(driver.SendZString("SON\r"));
  EXPECT_TRUE(driver.SendByte(0x00));
  EXPECT_TRUE(driver.SendChar('Z'));
  // The length decides, not the first zero byte, so all three bytes must go out.
  EXPECT_TRUE(driver.SendString(std::string("a\0b", 3)));
  EXPECT_EQ(driver.SendDataEx("12345", 3, 100), 3u);
  // The five sends add up to 4 + 1 + 1 + 3 + 3 = 12 bytes, in call order.
  EXPECT_EQ(dev.Receive(12, 1000), std::string("SON\r\0Za\0b123", 12));
  // Nothing may follow: neither the zero that ends a string nor the "45" beyond the count of 3.
  EXPECT_EQ(dev.Receive(1, 50), "");
}

TEST_F(SerialTransfer, LongSendKeepsGoingWhileTheDeviceTakesBytes) {
  const std::string text(100000, 'q');
  std::string got;
  // The pty holds far less than the text, so the device must drain it from another thread while
  // the send is under way.
  std::thread reader([&] { got = dev.Receive(text.size(), 20000); });
  // Far longer than the limit in all; each piece moves well within it.
  EXPECT_EQ(driver.SendDataEx(text.data(), static_cast<std::uint32_t>(text.size()), 300),
            text.size());
  reader.join();
  EXPECT_EQ(got, text);
}

TEST_F(SerialTransfer, SendToADeviceThatTakesNothingEndsByItsLimit) {
  // One mebibyte is more than the pty takes while nobody reads, so the send gets stuck part of the
  // way.
  const std::string text(1 << 20, 'q');
  const auto start = Clock::now();
  const double cpu = CpuMs();
  const auto sent = driver.SendDataEx(text.data(), static_cast<std::uint32_t>(text.size()), 200);
  const long took = MsSince(start);
  EXPECT_GT(sent, 0u);
  EXPECT_LT(sent, text.size());
  // The first bytes go through, and the full 200 ms of waiting comes on top of them.
  EXPECT_GE(took, 200);
  EXPECT_LT(took, 200 + kSlack);
  EXPECT_LT(CpuMs() - cpu, 0.5 * static_cast<double>(took)) << "the send spun";
}

TEST_F(SerialTransfer, CheckLineStatusStopsASendWhenNoModemLineIsOn) {
  // A pty has no modem lines at all.
  EXPECT_TRUE(driver.GetLineStatus().Empty());
  driver.CheckLineStatus = true;
  EXPECT_EQ(driver.SendDataEx("abc", 3, 1000), 0u);
  EXPECT_FALSE(driver.SendZString("abc"));
  // Refused bytes must not turn up later either.
  EXPECT_EQ(dev.Receive(1, 100), "");
  driver.CheckLineStatus = false;
  EXPECT_TRUE(driver.SendZString("abc"));
  EXPECT_EQ(dev.Receive(3, 1000), "abc");
}

TEST_F(SerialTransfer, PartialReplyEndsAfterTheSilenceLimitAndStaysInTheBuffer) {
  dev.Send("ABC");
  // All three bytes are queued before the clock starts, so the time measured is the silence after
  // them.
  ASSERT_TRUE(WaitQueued(driver, 3));
  std::uint8_t buf[8];
  std::memset(buf, 0xEE, sizeof buf);
  const auto start = Clock::now();
  EXPECT_EQ(driver.ReadData_inTime(buf, 5, 150), 3u);
  const long took = MsSince(start);
  EXPECT_GE(took, 150);
  EXPECT_LT(took, 150 + kSlack);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "ABC");
  // Only the three bytes received may be written; the rest of the buffer keeps its filler.
  for (int i = 3; i < 8; ++i) EXPECT_EQ(buf[i], 0xEE) << i;
  EXPECT_EQ(driver.InputTimeout, 150u);
  EXPECT_EQ(driver.PollPauseCount(), 0);
}

TEST_F(SerialTransfer, SilentDeviceEndsTheReadWithoutSpinning) {
  std::uint8_t buf[3];
  const auto start = Clock::now();
  const double cpu = CpuMs();
  EXPECT_EQ(driver.ReadData_inTime(buf, 3, 100), 0u);
  const long took = MsSince(start);
  EXPECT_GE(took, 100);
  EXPECT_LT(took, 100 + kSlack);
  EXPECT_LT(CpuMs() - cpu, 0.5 * static_cast<double>(took)) << "the read spun";
  EXPECT_EQ(driver.InputTimeout, 100u);

  // A later plain read keeps the stored limit.
  const auto again = Clock::now();
  // ReadData takes no limit, so the 100 ms left by the call above applies.
  EXPECT_EQ(driver.ReadData(buf, 3), 0u);
  EXPECT_GE(MsSince(again), 100);
}

TEST_F(SerialTransfer, ZeroCountReturnsAtOnce) {
  // A long limit makes a read that waits by mistake stand out clearly.
  driver.InputTimeout = 5000;
  std::uint8_t buf[1] = {0xEE};
  const auto start = Clock::now();
  EXPECT_EQ(driver.ReadData(buf, 0), 0u);
  EXPECT_LT(MsSince(start), 1000);
  EXPECT_EQ(buf[0], 0xEE);
}

TEST_F(SerialTransfer, ReplyArrivingSlowerThanTheLimitInTotalIsReadInFull) {
  // A limit over the whole read would end it at 250 ms with four bytes, the fourth coming at about
  // 240. It must start again with each byte.
  std::thread device([&] {
    for (char c : std::string("12345")) {
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      dev.Send(std::string(1, c));
    }
  });
  char buf[5] = {};
  // 300 ms in all, never more than about 60 ms of silence.
  EXPECT_EQ(driver.ReadData_inTime(buf, 5, 250), 5u);
  device.join();
  EXPECT_EQ(std::string(buf, 5), "12345");
}

TEST_F(SerialTransfer, ReadByteAndReadCharTakeOneByte) {
  dev.Send("xy");
  std::uint8_t b = 0;
  char c = 0;
  // No wait for the queue is needed, as the read itself waits for its byte. It must leave the y
  // for ReadChar.
  EXPECT_TRUE(driver.ReadByte(b));
  EXPECT_TRUE(driver.ReadChar(c));
  EXPECT_EQ(b, 'x');
  EXPECT_EQ(c, 'y');
}

struct CrCase {
  const char* name;
  std::string first;
  std::string later;  // sent after the read has started, if not empty
  std::uint32_t result;
  // Used only by rows without a later part; the split row expects the single "E" instead.
  std::uint32_t leftQueued;
};

TEST_F(SerialTransfer, ReadDataCrStopsAfterTheReadThatBroughtACarriageReturn) {
  // The carriage return does not cut the data: "AB\rDE" is read as one piece, so DE comes along
  // and the result is 5. Without one, the read ends at its count of 10 and leaves two of the
  // twelve bytes queued.
  const CrCase cases[] = {
      {"one piece", "AB\rDE", "", 5, 0},
      {"split", "AB", "\rD", 4, 0},
      {"no CR", "0123456789ab", "", 10, 2},
      {"CR first", "\r", "", 1, 0},
  };
  for (const auto& c : cases) {
    // The rows share one driver, so bytes left by the row before must go first.
    ASSERT_TRUE(driver.FlushBuffers(true, true));
    dev.Send(c.first);
    ASSERT_TRUE(WaitQueued(driver, static_cast<std::uint32_t>(c.first.size()))) << c.name;
    std::thread device;
    if (!c.later.empty())
      device = std::thread([&] {
        // The pause lets the read take "AB" and start waiting, so that the carriage return arrives
        // in a later piece.
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        dev.Send(c.later);
        // Long enough for the read to have ended on the carriage return before "E" is sent. A read
        // that went on would take it and return 5.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        dev.Send("E");  // behind the CR: must stay queued
      });
    char buf[12] = {};
    const auto start = Clock::now();
    EXPECT_EQ(driver.ReadData_inTime_cr(buf, 10, 1000), c.result) << c.name;
    EXPECT_LT(MsSince(start), 1000) << c.name << ": a CR or a full count ends the read";
    if (device.joinable()) device.join();
    const std::string all = c.first + c.later;
    EXPECT_EQ(std::string(buf, c.result), all.substr(0, c.result)) << c.name;
    if (!c.later.empty()) {
      // Joining the thread only means that "E" was written, so its arrival in the queue is
      // awaited.
      ASSERT_TRUE(WaitQueued(driver, 1));
      EXPECT_EQ(driver.CountRX(), 1u) << c.name;
    } else {
      EXPECT_EQ(driver.CountRX(), c.leftQueued) << c.name;
    }
  }
}

TEST(SerialHangUp, DeviceGoneMidReadEndsEveryCallByItsLimitWithoutSpinning) {
  PtyDevice dev;
  dev.CloseSlave();  // the driver holds the only slave descriptor
  TSerialDriver driver(nullptr);
  driver.SetPortName(dev.SlavePath());
  ASSERT_TRUE(driver.Connect());

  std::thread device([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    dev.Send("AB");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    dev.HangUp();
  });
  char buf[5] = {};
  auto start = Clock::now();
  double cpu = CpuMs();
  const auto got = driver.ReadData_inTime(buf, 5, 300);
  long took = MsSince(start);
  device.join();
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(std::string(buf, 2), "AB");
  // "AB" comes at about 50 ms, so 300 ms of silence ends the read near 350. The upper bound leaves
  // room for a limit counted from the hang-up at about 100.
  EXPECT_GE(took, 300);
  EXPECT_LT(took, 400 + kSlack);
  // Polling a line that has hung up returns at once, so a loop relying on it to wait would burn
  // processor time until the limit.
  EXPECT_LT(CpuMs() - cpu, 0.3 * static_cast<double>(took)) << "the read spun";

  // Still open, with nothing to count and no way to send.
  EXPECT_TRUE(driver.Connected());
  // Zero here, not the 65535 of a closed port, because the driver still holds its descriptor.
  EXPECT_EQ(driver.CountRX(), 0u);
  EXPECT_EQ(driver.OutFreeSpace(), 0u);
  start = Clock::now();
  cpu = CpuMs();
  EXPECT_EQ(driver.SendDataEx("abc", 3, 150), 0u);
  EXPECT_EQ(driver.ReadData_inTime(buf, 1, 150), 0u);
  took = MsSince(start);
  // The send and the read each wait out their own 150 ms.
  EXPECT_GE(took, 300);
  EXPECT_LT(took, 300 + kSlack);
  EXPECT_LT(CpuMs() - cpu, 0.3 * static_cast<double>(took)) << "a call spun";

  // The timer message is built by hand, as no event loop runs during the test to deliver one.
  fw::TMessage tick;
  tick.Msg = fw::WM_TIMER;
  tick.WParam = 1;
  driver.TimerWndProc(tick);  // takes nothing, returns
  driver.Disconnect();
  EXPECT_FALSE(driver.Connected());
}

}  // namespace
