// Timer windows in a program without an event loop: ticks come when the thread pumps them.
// The tick count is moved forward by hand, so that no test waits; the periods are long
// enough that the real time passing meanwhile cannot matter.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "PumpedTimers.h"
#include "Tick.h"
#include "TimerWindow.h"

namespace {

using Ticks = std::vector<std::pair<char, std::uintptr_t>>;  // window, timer id

class PumpedTimers : public testing::TestWithParam<std::uint32_t> {
 protected:
  // Starts at the given distance before the tick count wraps.
  void SetUp() override {
    fw::SetTickBiasForTesting(0);
    const std::uint32_t real = fw::GetTickCount();
    bias_ = GetParam() == 0 ? 0 : 0u - GetParam() - real;
    fw::SetTickBiasForTesting(bias_);
  }
  void TearDown() override { fw::SetTickBiasForTesting(0); }

  void Advance(std::uint32_t ms) {
    bias_ += ms;
    fw::SetTickBiasForTesting(bias_);
  }

  std::unique_ptr<fw::TTimerWindow> Window(char name) {
    return std::make_unique<fw::TTimerWindow>([this, name](fw::TMessage& m) {
      ASSERT_EQ(m.Msg, fw::WM_TIMER);
      ticks_.emplace_back(name, m.WParam);
    });
  }

  // What one pump delivered, in any order.
  Ticks Pump() {
    ticks_.clear();
    const std::size_t count = fw::DeliverDueTimers();
    EXPECT_EQ(count, ticks_.size());
    std::sort(ticks_.begin(), ticks_.end());
    return ticks_;
  }

  Ticks ticks_;

 private:
  std::uint32_t bias_ = 0;
};

TEST_P(PumpedTimers, TickOnceDueAndNeverQueueUp) {
  auto a = Window('a');
  ASSERT_TRUE(a->SetTimer(1, 10'000));
  EXPECT_EQ(Pump(), Ticks{});
  Advance(8'000);
  EXPECT_EQ(Pump(), Ticks{});
  Advance(2'000);
  EXPECT_EQ(Pump(), (Ticks{{'a', 1}}));
  EXPECT_EQ(Pump(), Ticks{});  // counts from the tick on
  Advance(55'000);             // five and a half periods: still one tick
  EXPECT_EQ(Pump(), (Ticks{{'a', 1}}));
  EXPECT_EQ(Pump(), Ticks{});
}

TEST_P(PumpedTimers, RestartCountsTheNewPeriodFromThenAndKillStops) {
  auto a = Window('a');
  ASSERT_TRUE(a->SetTimer(1, 10'000));
  Advance(6'000);
  ASSERT_TRUE(a->SetTimer(1, 5'000));
  Advance(4'000);  // the old timer would be due now
  EXPECT_EQ(Pump(), Ticks{});
  Advance(1'000);
  EXPECT_EQ(Pump(), (Ticks{{'a', 1}}));

  EXPECT_TRUE(a->KillTimer(1));
  EXPECT_FALSE(a->HasTimer(1));
  EXPECT_FALSE(a->KillTimer(1));
  Advance(20'000);
  EXPECT_EQ(Pump(), Ticks{});
  EXPECT_EQ(fw::MsUntilNextTimer(), std::nullopt);
}

TEST_P(PumpedTimers, SeveralIdsOnSeveralWindowsEachAtItsPeriod) {
  auto a = Window('a');
  auto b = Window('b');
  ASSERT_TRUE(a->SetTimer(1, 10'000));
  ASSERT_TRUE(a->SetTimer(2, 30'000));
  ASSERT_TRUE(b->SetTimer(1, 20'000));
  EXPECT_GT(fw::MsUntilNextTimer().value_or(0), 9'000u);
  const struct {
    std::uint32_t advance;
    Ticks ticks;
  } steps[] = {
      {10'000, {{'a', 1}}},
      {10'000, {{'a', 1}, {'b', 1}}},
      {10'000, {{'a', 1}, {'a', 2}}},
      {10'000, {{'a', 1}, {'b', 1}}},
  };
  for (const auto& step : steps) {
    Advance(step.advance);
    EXPECT_EQ(fw::MsUntilNextTimer(), 0u);
    EXPECT_EQ(Pump(), step.ticks);
  }
  b.reset();  // a window gone takes its timers along
  Advance(20'000);
  EXPECT_EQ(Pump(), (Ticks{{'a', 1}, {'a', 2}}));
}

TEST_P(PumpedTimers, HandlersMayKillTimersAndDestroyOtherWindows) {
  std::unique_ptr<fw::TTimerWindow> b;
  fw::TTimerWindow a([&](fw::TMessage& m) {
    ticks_.emplace_back('a', m.WParam);
    a.KillTimer(m.WParam == 1 ? 2 : 1);  // the other one, due as well
    b.reset();                           // and b, due too
  });
  b = Window('b');
  ASSERT_TRUE(a.SetTimer(1, 10'000));
  ASSERT_TRUE(a.SetTimer(2, 10'000));
  ASSERT_TRUE(b->SetTimer(1, 10'000));
  Advance(10'000);
  const Ticks ticks = Pump();
  ASSERT_EQ(ticks.size(), 1u);
  EXPECT_EQ(ticks[0].first, 'a');
  EXPECT_FALSE(a.HasTimer(ticks[0].second == 1 ? 2 : 1));
  EXPECT_EQ(b, nullptr);
  Advance(10'000);
  EXPECT_EQ(Pump(), (Ticks{{'a', ticks[0].second}}));
}

TEST_P(PumpedTimers, ATimerRestartedByAnEarlierHandlerCountsFromThen) {
  bool restarted = false;
  fw::TTimerWindow a([&](fw::TMessage& m) {
    ticks_.emplace_back('a', m.WParam);
    if (m.WParam == 1 && !restarted) restarted = a.SetTimer(2, 10'000);  // due as well, until now
  });
  ASSERT_TRUE(a.SetTimer(1, 10'000));
  ASSERT_TRUE(a.SetTimer(2, 10'000));
  Advance(10'000);
  EXPECT_EQ(Pump(), (Ticks{{'a', 1}}));
  Advance(10'000);
  EXPECT_EQ(Pump(), (Ticks{{'a', 1}, {'a', 2}}));
}

INSTANTIATE_TEST_SUITE_P(Clock, PumpedTimers, testing::Values(0u, 25'000u), [](const auto& info) {
  return info.param == 0 ? "AnyTime" : "AcrossTheWrap";
});

TEST(PumpedTimersThreads, TimersTickOnlyOnTheThreadThatMadeTheirWindow) {
  int ticks = 0;
  fw::TTimerWindow here([&](fw::TMessage&) { ++ticks; });
  ASSERT_TRUE(here.SetTimer(1, 0));
  std::size_t elsewhere = 99;
  std::thread([&] { elsewhere = fw::DeliverDueTimers(); }).join();
  EXPECT_EQ(elsewhere, 0u);
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(fw::DeliverDueTimers(), 1u);
  EXPECT_EQ(ticks, 1);
}

}  // namespace
