/*
 * Runs TTimerWindow on a real Qt event loop in real time, so its bounds are loose, and checks the
 * 32-bit tick count where it wraps to zero. The timer tests call App() first, because Qt's event
 * processing needs an application object; a plain QCoreApplication will do, as no widget is shown.
 * The tick bias is shared by the whole process and is set back to 0 after use.
 */
#include "TimerWindow.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <thread>

#include "Tick.h"

namespace {

// QCoreApplication keeps referring to argc and argv for as long as it lives, so they are globals
// and not locals of App().
int argc = 1;
char arg0[] = "framework_core_tests";
char* argv[] = {arg0, nullptr};

QCoreApplication& App() {
  static QCoreApplication app(argc, argv);
  return app;
}

// processEvents returns as soon as nothing is pending, so the loop keeps asking until the time is
// up. The 5 ms limit keeps a steady flow of events from holding one call much beyond that.
void RunEventsFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST(TimerWindow, DeliversTicksByIdUntilKilled) {
  App();
  int ticks = 0;
  std::uintptr_t seenId = 0;
  fw::TTimerWindow window([&](fw::TMessage& m) {
    if (m.Msg != fw::WM_TIMER) return;
    ++ticks;
    seenId = m.WParam;
  });
  ASSERT_TRUE(window.SetTimer(1, 10));
  RunEventsFor(200);
  // 200 ms have room for about 20 ticks; asking for only four leaves a margin for a slow machine.
  EXPECT_GT(ticks, 3);
  EXPECT_EQ(seenId, 1u);

  EXPECT_TRUE(window.KillTimer(1));
  EXPECT_FALSE(window.KillTimer(1));
  const int stopped = ticks;
  RunEventsFor(60);
  EXPECT_EQ(ticks, stopped);
}

TEST(TimerWindow, TicksAreNotQueuedWhileTheThreadIsBusy) {
  App();
  int ticks = 0;
  fw::TTimerWindow window([&](fw::TMessage&) { ++ticks; });
  ASSERT_TRUE(window.SetTimer(1, 5));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // about 40 periods
  QCoreApplication::processEvents();
  EXPECT_LE(ticks, 1);
}

TEST(Tick, ElapsedTimeIsRightAcrossTheWrap) {
  // 0x10 ticks up to the wrap and 0x10 after it make 0x20; unsigned subtraction gives this without
  // a special case.
  EXPECT_EQ(fw::TicksSince(0xFFFFFFF0u, 0x10u), 0x20u);
  using std::chrono::steady_clock;
  fw::SetTickBiasForTesting(0xFFFFFFFFu - 10 - fw::GetTickCount());  // wraps in about 10 ms
  const auto start = steady_clock::now();
  const std::uint32_t before = fw::GetTickCount();
  std::uint32_t after = before;
  // However slowly this runs (valgrind), wait until the count has wrapped.
  while (after >= before && steady_clock::now() - start < std::chrono::seconds(5)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    after = fw::GetTickCount();
  }
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - start).count();
  // Comes before the assertion, which returns at once when it fails and would leave the clock
  // shifted for later tests.
  fw::SetTickBiasForTesting(0);
  ASSERT_LT(after, before);  // wrapped
  // The two clocks are read at slightly different moments and cut to whole milliseconds, hence the
  // 2 ms of slack either way.
  EXPECT_GE(fw::TicksSince(before, after) + 2, static_cast<std::uint32_t>(elapsed));
  EXPECT_LE(fw::TicksSince(before, after), static_cast<std::uint32_t>(elapsed) + 2);
}

}  // namespace
