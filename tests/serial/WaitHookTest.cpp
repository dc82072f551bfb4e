// The driver's long waits give the application's wait hook its turns, and nothing that runs
// there can take the port from a read.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Elapsed.h"
#include "PtyDevice.h"
#include "SerialDrv.h"
#include "WaitHook.h"

namespace {

using serialtest::Clock;
using serialtest::kSlack;
using serialtest::MsSince;

class SerialWaitHook : public testing::Test {
 protected:
  void SetUp() override {
    driver.SetPortName(dev.SlavePath());
    ASSERT_TRUE(driver.Connect());
  }
  void TearDown() override { fw::SetWaitHook(nullptr); }

  // Records when the hook ran, then does what the test gives it to do.
  void Hook(std::function<void()> also = {}) {
    start = Clock::now();
    fw::SetWaitHook([this, also] {
      calls.push_back(MsSince(start));
      if (also) also();
    });
  }

  // The longest stretch without a turn of the hook, from the start to the given end.
  long LongestGap(long end) const {
    long gap = 0;
    long last = 0;
    for (long at : calls) {
      gap = std::max(gap, at - last);
      last = at;
    }
    return std::max(gap, end - last);
  }

  PtyDevice dev;
  TSerialDriver driver{nullptr};
  Clock::time_point start;
  std::vector<long> calls;
};

struct LongWait {
  const char* name;
  std::function<void(PtyDevice&)> prepare;
  std::function<std::uint32_t(TSerialDriver&)> run;  // a call of 400 ms that gets nothing
};

TEST_F(SerialWaitHook, EveryLongWaitGivesTheHookTurnsAndStillEndsByItsLimit) {
  static const std::string kHuge(1 << 20, 'q');
  const LongWait cases[] = {
      {"silent device", [](PtyDevice&) {},
       [](TSerialDriver& d) {
         char buf[3];
         return d.ReadData_inTime(buf, 3, 400);
       }},
      // The device takes nothing more: the send waits for room until its limit.
      {"full output queue", [](PtyDevice&) {},
       [](TSerialDriver& d) {
         d.SendDataEx(kHuge.data(), static_cast<std::uint32_t>(kHuge.size()), 400);
         return 0u;
       }},
      {"device gone", [](PtyDevice& dev) { dev.HangUp(); },
       [](TSerialDriver& d) {
         char buf[3];
         return d.ReadData_inTime(buf, 3, 400);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtyDevice own;
    own.CloseSlave();
    TSerialDriver d(nullptr);
    d.SetPortName(own.SlavePath());
    ASSERT_TRUE(d.Connect());
    c.prepare(own);
    calls.clear();
    Hook();
    EXPECT_EQ(c.run(d), 0u);
    const long took = MsSince(start);
    fw::SetWaitHook(nullptr);
    EXPECT_GE(took, 400);
    EXPECT_LT(took, 400 + kSlack);
    // One turn per 25 ms slice when nothing else runs; a loaded machine gets fewer.
    EXPECT_GE(calls.size(), 4u);
    EXPECT_LT(LongestGap(took), 250);
  }
}

TEST_F(SerialWaitHook, AReplyAlreadyThereGivesTheHookNoTurn) {
  Hook();
  dev.Send("OK\r");
  ASSERT_TRUE(WaitQueued(driver, 3));
  char buf[3];
  EXPECT_EQ(driver.ReadData_inTime(buf, 3, 1000), 3u);
  EXPECT_TRUE(driver.SendZString("SON\r"));
  EXPECT_TRUE(calls.empty());
}

// The hook runs the event loop, poll timer included: a reply that comes meanwhile belongs
// to the read all the same.
TEST_F(SerialWaitHook, ThePollTimerTakesNothingWhileAReadRunsTheHook) {
  std::vector<std::string> polled;
  driver.OnReceiveData = [&](TSerialDriver*, const std::uint8_t* data, std::uint32_t size) {
    polled.emplace_back(reinterpret_cast<const char*>(data), size);
  };
  ASSERT_TRUE(driver.PollTimerRunning());
  bool sent = false;
  Hook([&] {
    if (!sent) {
      sent = true;
      dev.Send("OK\r");
    }
    // Several poll periods of everything the loop has.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 3 * driver.PollingDelay())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  });
  char buf[3] = {};
  EXPECT_EQ(driver.ReadData_inTime(buf, 3, 2000), 3u);
  EXPECT_EQ(std::string(buf, 3), "OK\r");
  EXPECT_TRUE(polled.empty());
  EXPECT_EQ(driver.PollPauseCount(), 0);

  // Once the read is over, the poll takes what comes.
  fw::SetWaitHook(nullptr);
  dev.Send("X");
  QElapsedTimer clock;
  clock.start();
  while (polled.empty() && clock.elapsed() < 2000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_EQ(polled.size(), 1u);
  EXPECT_EQ(polled[0], "X");
}

TEST_F(SerialWaitHook, AHookThatClosesThePortEndsTheReadAtOnce) {
  Hook([&] { driver.Disconnect(); });
  char buf[3];
  EXPECT_EQ(driver.ReadData_inTime(buf, 3, 3000), 0u);
  EXPECT_LT(MsSince(start), 2000);
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(driver.PollPauseCount(), 0);
}

// A wait inside the hook (another port, say) waits plainly instead of calling it again.
TEST_F(SerialWaitHook, TheHookNeverRunsInsideItself) {
  PtyDevice other;
  TSerialDriver second(nullptr);
  second.SetPortName(other.SlavePath());
  ASSERT_TRUE(second.Connect());
  int depth = 0;
  int deepest = 0;
  Hook([&] {
    ++depth;
    deepest = std::max(deepest, depth);
    if (depth < 3) {
      char buf[1];
      second.ReadData_inTime(buf, 1, 80);
    }
    --depth;
  });
  char buf[1];
  EXPECT_EQ(driver.ReadData_inTime(buf, 1, 200), 0u);
  EXPECT_FALSE(calls.empty());
  EXPECT_EQ(deepest, 1);
}

}  // namespace
