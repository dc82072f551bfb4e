// The application window: titled with the application's title, found by a second copy of
// the program, and handing the activation on to the main window. Run alone in its process:
// its form becomes the application's main window.
#include <gtest/gtest.h>

#include "Application.h"
#include "Form.h"
#include "Native.h"
#include "Support.h"

namespace {

using namespace std::chrono_literals;

TEST(ApplicationWindowTest, IsFoundByItsTitleAndBringsTheMainWindowForward) {
  fw::Application->SetTitle("NXR4_Cal");
  fw::TForm* main = nullptr;
  fw::Application->CreateForm(main);
  ASSERT_EQ(fw::Application->MainForm(), main);
  main->SetCaption("NXR4 設定/校正プログラム");
  main->SetClientSize(300, 200);
  main->Show();
  fwtest::PumpFor(100ms);

  // The search of a second copy, as it makes it.
  HWND application = ::FindWindowA(nullptr, "NXR4_Cal");
  ASSERT_NE(application, nullptr);
  EXPECT_NE(application, fw::HandleOf(main));
  EXPECT_EQ(::GetWindow(fw::HandleOf(main), GW_OWNER), application);
  RECT r{};
  ::GetWindowRect(application, &r);
  EXPECT_EQ(r.right - r.left, 0);
  EXPECT_EQ(r.bottom - r.top, 0);
  // The main window's caption is never what is searched for.
  EXPECT_EQ(::FindWindowA(nullptr, "NXR4 Cal"), nullptr);

  fw::Application->SetTitle("Renamed");
  EXPECT_EQ(::FindWindowA(nullptr, "NXR4_Cal"), nullptr);
  EXPECT_EQ(::FindWindowA(nullptr, "Renamed"), application);
  fw::Application->SetTitle("NXR4_Cal");

  // Another program's window in front.
  auto other = fw::MakeForm<fw::TForm>();
  other->SetClientSize(400, 300);
  other->ShowNormalInFront();
  fwtest::PumpFor(200ms);
  ASSERT_EQ(::GetForegroundWindow(), fw::HandleOf(other.get()));

  ::ShowWindow(application, SW_SHOWNORMAL);
  ::SetForegroundWindow(application);
  fwtest::PumpFor(300ms);
  EXPECT_EQ(::GetForegroundWindow(), fw::HandleOf(main));
  EXPECT_EQ(::GetActiveWindow(), fw::HandleOf(main));
  EXPECT_TRUE(main->Visible());

  // Closing the main window ends the application's loop.
  ::PostMessageW(fw::HandleOf(main), WM_CLOSE, 0, 0);
  fw::Application->Run();
  EXPECT_TRUE(fw::Application->Terminated());
  EXPECT_FALSE(main->Visible());
}

}  // namespace
