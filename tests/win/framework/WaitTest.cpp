// The timer window on the message loop, and what the window does while the driver waits on
// the unit: it paints and answers, but takes no input and no timer.
#include <gtest/gtest.h>

#include <stdexcept>

#include "TimerWindow.h"
// The framework's headers first: windows.h would take their names for its macros.
#include "Application.h"
#include "Form.h"
#include "Native.h"
#include "StdCtrls.h"
#include "Support.h"
#include "WaitHook.h"

namespace {

using namespace std::chrono_literals;

struct Ticks {
  int count = 0;
  fw::TTimerWindow window{[this](fw::TMessage& message) {
    if (message.Msg == WM_TIMER) ++count;
  }};
};

TEST(TimerWindowTest, TicksThroughTheLoopNotDuringTheWaitAndNeverQueuedUp) {
  Ticks ticks;
  ASSERT_TRUE(ticks.window.SetTimer(7, 20));
  EXPECT_TRUE(ticks.window.HasTimer(7));
  fwtest::PumpFor(400ms);
  EXPECT_GE(ticks.count, 8);
  EXPECT_LE(ticks.count, 21);

  ticks.count = 0;
  fwtest::WaitLikeTheDriver(400ms);
  EXPECT_EQ(ticks.count, 0);
  // Twenty periods passed in the wait: one tick comes of them.
  fw::Application->ProcessMessages();
  EXPECT_EQ(ticks.count, 1);

  EXPECT_TRUE(ticks.window.KillTimer(7));
  EXPECT_FALSE(ticks.window.KillTimer(7));
  ticks.count = 0;
  fwtest::PumpFor(100ms);
  EXPECT_EQ(ticks.count, 0);
}

TEST(TimerWindowTest, ItsWindowIsNoTopLevelWindowOfTheProgram) {
  Ticks ticks;
  ASSERT_TRUE(ticks.window.SetTimer(1, 50));
  // A message-only window without a title: the search for a running copy's window by its
  // title cannot meet it. (Wine's FindWindow lists message-only windows too; Windows' not.)
  HWND timer = ::FindWindowExW(HWND_MESSAGE, nullptr, L"TPUtilWindow", nullptr);
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(::GetWindowTextLengthW(timer), 0);
  EXPECT_FALSE(::IsWindowVisible(timer));
  EXPECT_EQ(::FindWindowExW(HWND_MESSAGE, nullptr, nullptr, L"NXR4_Cal"), nullptr);
}

TEST(TimerWindowTest, WhatATickLetsEscapeIsReportedAndTheTimerGoesOn) {
  int ticks = 0;
  fw::TTimerWindow window([&](fw::TMessage& message) {
    if (message.Msg != WM_TIMER) return;
    if (++ticks == 1) throw std::runtime_error("poll failed");
  });
  fwtest::BoxWatcher watcher;
  ASSERT_TRUE(window.SetTimer(3, 20));
  fwtest::PumpFor(600ms);
  window.KillTimer(3);
  ASSERT_EQ(watcher.Boxes().size(), 1u);
  EXPECT_EQ(watcher.Boxes()[0].text, "poll failed.");
  EXPECT_GE(ticks, 3);
}

class WaitTest : public testing::Test {
 protected:
  void SetUp() override {
    form = fw::MakeForm<fw::TForm>();
    form->SetClientSize(300, 200);
    button = new fw::TButton(form.get());  // owned by the form
    button->SetParent(form.get());
    button->SetBounds(100, 80, 90, 30);
    button->OnClick = [this](fw::TComponent*) { clicked.push_back(fw::WaitHookRunning()); };
    form->ShowNormalInFront();
    fwtest::PumpFor(200ms);
  }

  fw::FormPtr<fw::TForm> form;
  fw::TButton* button = nullptr;
  std::vector<bool> clicked;  // per click: whether it came in the middle of a wait
};

TEST_F(WaitTest, AnswersOtherProgramsAndPaintsButTakesNoClickUntilItEnds) {
  ASSERT_TRUE(fw::HasWaitHook());
  HWND window = fw::HandleOf(form.get());
  RECT r{};
  ::GetWindowRect(fw::HandleOf(button), &r);
  const POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};

  struct Seen {
    bool answered = false;
    DWORD answerMs = 0;
    bool painted = false;
  } seen;
  std::thread other([&] {
    ::Sleep(300);
    // A click the user makes during the wait.
    ::SetCursorPos(middle.x, middle.y);
    INPUT input[2]{};
    input[0].type = input[1].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(2, input, sizeof(INPUT));
    ::Sleep(100);
    // What the system asks of a window before it calls it "Not responding".
    const DWORD start = ::GetTickCount();
    DWORD_PTR result = 0;
    seen.answered = ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, 500,
                                          &result) != 0;
    seen.answerMs = ::GetTickCount() - start;
    ::InvalidateRect(window, nullptr, TRUE);
    ::Sleep(300);
    seen.painted = ::GetUpdateRect(window, nullptr, FALSE) == FALSE;
  });
  fwtest::WaitLikeTheDriver(1500ms);
  other.join();

  EXPECT_TRUE(seen.answered);
  EXPECT_LT(seen.answerMs, 500u);
  EXPECT_TRUE(seen.painted);
  EXPECT_TRUE(clicked.empty());
  // The click acts once the operation is over, and not as a part of it.
  fwtest::PumpFor(200ms);
  EXPECT_EQ(clicked, (std::vector<bool>{false}));
}

}  // namespace
