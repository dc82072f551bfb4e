/*
 * Checks what a poll does with the bytes waiting on the line: without a packet size they go to
 * OnReceiveData as they come, with one they are cut into packets for OnReceivePacket. Most steps
 * follow the same path: connect, queue bytes on the pseudo-terminal, call the timer procedure by
 * hand, then compare what the handlers recorded. Time limits are tested by shifting the tick count
 * with a bias instead of sleeping. One test leaves the polling to the real timer and the Qt event
 * loop.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <string>
#include <vector>

#include "PtyDevice.h"
#include "SerialDrv.h"
#include "Tick.h"

namespace {

class SerialPoll : public testing::Test {
 protected:
  void SetUp() override {
    driver.SetPortName(dev.SlavePath());
    // The handler is given a pointer into the driver's own receive buffer, which later polls fill
    // again, so the bytes are copied into a string here.
    driver.OnReceiveData = [this](TSerialDriver* sender, const std::uint8_t* data,
                                  std::uint32_t size) {
      EXPECT_EQ(sender, &driver);
      EXPECT_EQ(data, driver.ReceiveBuffer().data());
      data_.emplace_back(reinterpret_cast<const char*>(data), size);
    };
    driver.OnReceivePacket = [this](TSerialDriver* sender, const std::uint8_t* data,
                                    std::uint32_t size) {
      EXPECT_EQ(sender, &driver);
      EXPECT_EQ(data, driver.ReceiveBuffer().data());
      packets_.emplace_back(reinterpret_cast<const char*>(data), size);
    };
  }
  // The bias is not part of the fixture's driver and would outlast it, so it is cleared here even
  // when a test stops at a failed ASSERT.
  void TearDown() override { fw::SetTickBiasForTesting(0); }

  void Tick(std::uint32_t msg = fw::WM_TIMER) {
    fw::TMessage m;
    m.Msg = msg;
    m.WParam = 1;
    // A marker value, so that a result written by the timer procedure can be told from one left
    // untouched.
    m.Result = 12345;
    driver.TimerWndProc(m);
    lastResult_ = m.Result;
  }

  // Waits for the bytes already queued plus the new ones: with "xyz" waiting, sending "w" waits
  // for 4. A poll right after it therefore sees them together. A failed ASSERT in here ends just
  // this helper, not the calling test.
  void Queue(const std::string& bytes) {
    const auto before = driver.CountRX();
    dev.Send(bytes);
    ASSERT_TRUE(WaitQueued(driver, before + static_cast<std::uint32_t>(bytes.size())));
  }

  PtyDevice dev;
  TSerialDriver driver{nullptr};
  std::vector<std::string> data_;
  std::vector<std::string> packets_;
  std::intptr_t lastResult_ = 0;
};

TEST_F(SerialPoll, RawTickWithoutHandlerDropsStrayBytes) {
  // With no handler the poll still reads the bytes and drops them, so they cannot pile up in front
  // of a later reply.
  driver.OnReceiveData = nullptr;
  ASSERT_TRUE(driver.Connect());
  Queue("0123456789");
  Tick();
  EXPECT_EQ(driver.CountRX(), 0u);
}

TEST_F(SerialPoll, RawTickHandsOverWhatIsQueuedAtMostABufferAtATime) {
  driver.SetInBufSize(128);
  ASSERT_TRUE(driver.Connect());
  Queue("0123456789");
  Tick();
  ASSERT_EQ(data_.size(), 1u);
  EXPECT_EQ(data_[0], "0123456789");
  Tick();  // nothing queued: no call
  EXPECT_EQ(data_.size(), 1u);

  data_.clear();
  // 300 bytes through a 128-byte buffer take three polls: 128, 128 and the remaining 44.
  const std::string big(300, 'b');
  Queue(big);
  Tick();
  Tick();
  Tick();
  ASSERT_EQ(data_.size(), 3u);
  EXPECT_EQ(data_[0].size(), 128u);
  EXPECT_EQ(data_[1].size(), 128u);
  EXPECT_EQ(data_[2].size(), 44u);
  EXPECT_EQ(driver.PacketStartTime(), TSerialDriver::kNoTime);
}

TEST_F(SerialPoll, NoTickTakesBytesWhilePollingIsPausedOrFromOtherMessages) {
  ASSERT_TRUE(driver.Connect());
  Queue("0123456789");
  driver.PausePolling();
  Tick();
  EXPECT_EQ(driver.CountRX(), 10u);
  Tick(0x0001);  // not a timer message
  EXPECT_EQ(driver.CountRX(), 10u);
  // A message other than the timer's is answered with the default procedure's result, which
  // replaces the marker set in Tick.
  EXPECT_EQ(lastResult_, fw::TTimerWindow::DefWindowProc(fw::TMessage{}));
  driver.ContinuePolling();
  Tick();
  EXPECT_EQ(driver.CountRX(), 0u);
  EXPECT_EQ(data_.size(), 1u);
}

TEST(SerialPollPause, PausesNestAndTheCounterMayGoNegative) {
  struct Case {
    const char* steps;  // p: PausePolling, c: ContinuePolling
    std::int32_t count;
    bool polling;
  };
  // Polling is on while the counter is zero or below. A surplus ContinuePolling thus cancels a
  // later PausePolling: "cp" goes to -1 and back to 0, and polling stays on.
  const Case cases[] = {{"", 0, true},     {"p", 1, false}, {"pp", 2, false}, {"ppc", 1, false},
                        {"ppcc", 0, true}, {"c", -1, true}, {"cp", 0, true},  {"ccpp", 0, true}};
  for (const auto& c : cases) {
    TSerialDriver d(nullptr);
    for (const char* s = c.steps; *s; ++s) *s == 'p' ? d.PausePolling() : d.ContinuePolling();
    EXPECT_EQ(d.PollPauseCount(), c.count) << c.steps;
    EXPECT_EQ(d.IsPolling(), c.polling) << c.steps;
  }
}

TEST_F(SerialPoll, TickOnAClosedPortIsPassedOn) {
  ASSERT_TRUE(driver.Connect());
  // The bytes are queued before the port closes, so a tick that still read from it would show up
  // in data_.
  Queue("abc");
  driver.Disconnect();
  Tick();
  EXPECT_EQ(lastResult_, fw::TTimerWindow::DefWindowProc(fw::TMessage{}));
  EXPECT_TRUE(data_.empty());
}

TEST_F(SerialPoll, WholePacketsAreDeliveredOneByOne) {
  driver.SetPacketSize(4);
  ASSERT_TRUE(driver.Connect());
  // Eight bytes make two packets of four, and a single tick has to deliver both.
  Queue("AAAABBBB");
  Tick();
  ASSERT_EQ(packets_.size(), 2u);
  EXPECT_EQ(packets_[0], "AAAA");
  EXPECT_EQ(packets_[1], "BBBB");
  EXPECT_TRUE(data_.empty());
  EXPECT_EQ(driver.PacketStartTime(), TSerialDriver::kNoTime);
  EXPECT_EQ(driver.CountRX(), 0u);

  // A remainder behind whole packets gets a start time at once.
  Queue("CCCCDD");
  const auto before = fw::GetTickCount();
  Tick();
  EXPECT_EQ(packets_.size(), 3u);
  EXPECT_EQ(driver.CountRX(), 2u);
  ASSERT_NE(driver.PacketStartTime(), TSerialDriver::kNoTime);
  EXPECT_LE(fw::TicksSince(before, driver.PacketStartTime()), 1000u);
}

// The tick with all bits set is also the mark for "no start": a packet first seen then
// must still start its clock.
TEST_F(SerialPoll, APacketFirstSeenAtTheLastTickBeforeTheWrapStillStartsItsClock) {
  driver.SetPacketSize(4);
  driver.SetPacketTimeout(100);
  ASSERT_TRUE(driver.Connect());
  Queue("xyz");
  bool hit = false;
  // The real clock moves on; try until the poll ran within that very millisecond.
  for (int attempt = 0; attempt < 200 && !hit; ++attempt) {
    fw::SetTickBiasForTesting(0);
    // The bias is the distance from now to the last tick, in wrapping 32-bit arithmetic. It was
    // set to 0 first because GetTickCount already includes the old bias.
    fw::SetTickBiasForTesting(TSerialDriver::kNoTime - fw::GetTickCount());
    Tick();
    // The clock stood at the last tick when the bias was set. If it still does after the poll, the
    // whole poll ran within that millisecond.
    hit = fw::GetTickCount() == TSerialDriver::kNoTime;
    if (hit) {
      EXPECT_NE(driver.PacketStartTime(), TSerialDriver::kNoTime);
    }
    // Prepares the next attempt: the purge also forgets the start time, so the new bytes again
    // count as a packet first seen.
    ASSERT_TRUE(driver.FlushBuffers(true, false));
    Queue("xyz");
  }
  fw::SetTickBiasForTesting(0);
  if (!hit) GTEST_SKIP() << "no poll ran within one millisecond";
}

TEST_F(SerialPoll, IncompletePacketRunsOutOfTimeByTheMode) {
  struct Case {
    TPacketMode mode;
    std::size_t packets;
  };
  const Case cases[] = {{pmPass, 1}, {pmDiscard, 0}};
  // 0: the real tick; else the first tick comes this shortly before the wrap, so the limit
  // is counted across it (set just before that tick: 0xFFFFFFFF itself means "no time").
  const std::uint32_t firstTicks[] = {0, 0xFFFFFFA0u};
  for (const auto firstTick : firstTicks) {
    for (const auto& c : cases) {
      // The previous round's bias must go before GetTickCount is read below, or the new one would
      // be worked out from a shifted clock.
      fw::SetTickBiasForTesting(0);
      packets_.clear();
      driver.SetPacketSize(4);
      driver.SetPacketTimeout(100);
      driver.PacketMode = c.mode;
      ASSERT_TRUE(driver.Connect());
      Queue("xyz");
      // Wraps on purpose: with the clock at 1000, 0xFFFFFFA0 - 1000 gives 0xFFFFFBB8, and adding
      // that to the clock yields 0xFFFFFFA0 again.
      const std::uint32_t bias = firstTick == 0 ? 0 : firstTick - fw::GetTickCount();
      fw::SetTickBiasForTesting(bias);
      Tick();
      ASSERT_NE(driver.PacketStartTime(), TSerialDriver::kNoTime);
      fw::SetTickBiasForTesting(bias + 50);
      Tick();
      EXPECT_EQ(driver.CountRX(), 3u) << "within the limit nothing moves";
      // From 0xFFFFFFA0 the wrap is 96 ticks away, so this poll comes about 54 ticks after it. The
      // elapsed time must still come out as 150, beyond the limit of 100.
      fw::SetTickBiasForTesting(bias + 150);
      Tick();
      EXPECT_EQ(driver.CountRX(), 0u);
      // pmPass hands over the short packet as it is, pmDiscard drops it. Both empty the queue and
      // clear the start time.
      ASSERT_EQ(packets_.size(), c.packets) << int(c.mode);
      if (c.packets) {
        EXPECT_EQ(packets_[0], "xyz");
      }
      EXPECT_EQ(driver.PacketStartTime(), TSerialDriver::kNoTime);
      driver.Disconnect();
    }
  }
}

TEST_F(SerialPoll, WithoutAPacketTimeLimitAnIncompletePacketWaits) {
  driver.SetPacketSize(4);
  ASSERT_TRUE(driver.Connect());
  Queue("xyz");
  Tick();
  // Even 100 seconds later the three bytes stay queued, because no packet time limit was set.
  fw::SetTickBiasForTesting(100000);
  Tick();
  EXPECT_EQ(driver.CountRX(), 3u);
  EXPECT_TRUE(packets_.empty());
  // The fourth byte completes the packet, which shows that the waiting bytes were kept and in
  // order.
  Queue("w");
  Tick();
  ASSERT_EQ(packets_.size(), 1u);
  EXPECT_EQ(packets_[0], "xyzw");
  // A purge forgets the start time.
  Queue("q");
  Tick();
  ASSERT_NE(driver.PacketStartTime(), TSerialDriver::kNoTime);
  ASSERT_TRUE(driver.FlushBuffers(true, false));
  EXPECT_EQ(driver.PacketStartTime(), TSerialDriver::kNoTime);
}

TEST_F(SerialPoll, StartTimeMovesByTheLineTimeOfEachPacketButNeverPastNow) {
  // 4 bytes at 110 bit/s take 364 ms on the line; on a pty they come at once.
  driver.SetBaudRateValue(110);
  driver.SetPacketSize(4);
  driver.SetPacketTimeout(100);
  ASSERT_TRUE(driver.Connect());
  Queue("abc");
  Tick();
  const auto start = driver.PacketStartTime();
  ASSERT_NE(start, TSerialDriver::kNoTime);

  // Two packets and one byte left over, soon after: the estimate would lie in the future,
  // and the leftover byte must not count as run out.
  Queue("defghi");
  Tick();
  EXPECT_EQ(packets_.size(), 2u);
  Tick();
  EXPECT_EQ(driver.CountRX(), 1u);
  EXPECT_EQ(packets_.size(), 2u);
  driver.Disconnect();

  // Long after: the start moves by the full line time of the custom speed.
  packets_.clear();
  fw::SetTickBiasForTesting(0);
  ASSERT_TRUE(driver.Connect());
  Queue("abc");
  Tick();
  const auto first = driver.PacketStartTime();
  // Five seconds leave room for the full move of about 728 ms, so the start is not held back at
  // the present and its exact value can be checked.
  fw::SetTickBiasForTesting(5000);
  Queue("defghi");
  Tick();
  EXPECT_EQ(packets_.size(), 2u);
  EXPECT_EQ(driver.PacketStartTime(), first + 2 * DelayForRXAt(110, 4));
}

TEST_F(SerialPoll, HandlerThatClosesThePortEndsThePacketLoop) {
  driver.SetPacketSize(2);
  // Replaces the fixture's handler. Three packets are queued, but the port is gone after the
  // first, so the loop must notice that before it takes another.
  driver.OnReceivePacket = [this](TSerialDriver*, const std::uint8_t*, std::uint32_t) {
    packets_.emplace_back("p");
    driver.Disconnect();
  };
  ASSERT_TRUE(driver.Connect());
  Queue("112233");
  Tick();
  EXPECT_EQ(packets_.size(), 1u);
  EXPECT_FALSE(driver.Connected());
}

TEST_F(SerialPoll, PollTimerRunsExactlyWhileOpenAndDrainsThroughTheEventLoop) {
  // Without a handler a poll just empties the queue, so CountRX falling to 0 is the sign that the
  // timer fired.
  driver.OnReceiveData = nullptr;
  EXPECT_FALSE(driver.PollTimerRunning());
  ASSERT_TRUE(driver.Connect());
  EXPECT_TRUE(driver.PollTimerRunning());
  driver.SetPollingDelay(20);
  EXPECT_TRUE(driver.PollTimerRunning());
  Queue("stray bytes");
  QElapsedTimer clock;
  clock.start();
  // The timer needs the event loop to run. The 3000 ms limit turns a timer that does not fire into
  // a failed check instead of an endless loop.
  while (driver.CountRX() != 0 && clock.elapsed() < 3000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(driver.CountRX(), 0u);
  driver.Disconnect();
  EXPECT_FALSE(driver.PollTimerRunning());
  // Changing the delay must keep a running timer running, as above, but must not start one on a
  // closed port.
  driver.SetPollingDelay(60);
  EXPECT_FALSE(driver.PollTimerRunning());
}

}  // namespace
