// nxr4cal.exe in a calibration's long wait under Wine: it answers the system's "are you
// alive" question, and what the user clicks meanwhile acts once the operation is over.
#include <chrono>
#include <thread>

#include "ToolWindow.h"

namespace winwin {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

TEST_F(ToolWindow, TheWaitAnswersWmNullAndAQuitClickActsAfterTheCalibration) {
  StartUnit({"--calibration-time", "4000"});
  Start();
  Connect();
  Click("Cal_Zero_Btn");
  ASSERT_TRUE(AwaitStatus("ゼロ校正開始 ... ", 10000));
  const auto begun = Clock::now();
  for (int i = 0; i < 3; ++i) {
    const Json ping = Ask({"ping", window, 500});
    EXPECT_TRUE(ping["answered"].get<bool>()) << ping;
    EXPECT_LT(ping["ms"].get<double>(), 500) << ping;
    RecordProperty("ping_ms_" + std::to_string(i), static_cast<int>(ping["ms"].get<double>()));
    std::this_thread::sleep_for(300ms);
  }
  // A real click: mouse input, which the wait leaves queued. The window in front, so that
  // nothing else of the desktop takes it.
  ASSERT_TRUE(Ask({"forward", window})["ok"].get<bool>());
  ASSERT_TRUE(Ask({"mouse", Handle("QuitBtn")})["ok"].get<bool>());
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(Status(), "ゼロ校正開始 ... ") << "the window is still in its wait";
  EXPECT_TRUE(Ask({"windows", {{"title", kTitle}}})["windows"].size() == 1u);
  EXPECT_EQ(tool->Wait(20s), 0) << tool->Err();
  EXPECT_GE(Clock::now() - begun, 3500ms) << "ended only after the calibration";
  EXPECT_EQ(Received(), (Lines{"?", "U?", "V?", "SON", "CZ"}));
}

TEST_F(ToolWindow, ASilentUnitsSixSecondsAreSatOutAnsweringAndThenReported) {
  StartUnit({"--reply", "CZ="});
  Start();
  Connect();
  const auto start = Clock::now();
  Click("Cal_Zero_Btn");
  ASSERT_TRUE(AwaitStatus("ゼロ校正開始 ... ", 10000));
  std::this_thread::sleep_for(3s);
  const Json ping = Ask({"ping", window, 500});
  EXPECT_TRUE(ping["answered"].get<bool>()) << ping;
  ASSERT_TRUE(AwaitStatus("ゼロ校正エラー ... ", 20000));
  EXPECT_GE(Clock::now() - start, 6000ms);
  EXPECT_EQ(State(), kOperationFailed);
}

}  // namespace
}  // namespace winwin
