// The form: a fixed dialog without close box or system menu, which the dialog keys move
// through but Escape does not close.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Application.h"
#include "Form.h"
#include "Native.h"
#include "StdCtrls.h"
#include "Support.h"
#include "Utf16.h"

namespace {

using namespace std::chrono_literals;

TEST(FormTest, IsAFixedDialogWithoutSystemMenuOrBoxes) {
  auto form = fw::MakeForm<fw::TForm>();
  form->SetCaption("NXR4 設定/校正プログラム");
  form->SetClientSize(488, 358);
  HWND window = fw::HandleOf(form.get());
  const LONG style = ::GetWindowLongW(window, GWL_STYLE);
  const LONG exStyle = ::GetWindowLongW(window, GWL_EXSTYLE);
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_EQ(style & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
  EXPECT_TRUE(exStyle & WS_EX_DLGMODALFRAME);
  EXPECT_TRUE(exStyle & WS_EX_CONTROLPARENT);
  EXPECT_EQ(fwtest::Text(window), "NXR4 設定/校正プログラム");
  EXPECT_EQ(form->Caption(), "NXR4 設定/校正プログラム");
  // Owned by the application window, which stands for the program.
  EXPECT_EQ(::GetWindow(window, GW_OWNER), ::FindWindowW(L"TApplication", nullptr));

  const UINT dpi = ::GetDpiForWindow(window);
  RECT client{};
  ::GetClientRect(window, &client);
  EXPECT_EQ(client.right, ::MulDiv(488, static_cast<int>(dpi), 96));
  EXPECT_EQ(client.bottom, ::MulDiv(358, static_cast<int>(dpi), 96));
  EXPECT_EQ(form->ClientWidth(), 488);
  EXPECT_EQ(form->ClientHeight(), 358);

  // The outer size takes in the frame and the caption bar.
  RECT outer{};
  ::GetWindowRect(window, &outer);
  EXPECT_EQ(form->Width(), ::MulDiv(outer.right - outer.left, 96, static_cast<int>(dpi)));
  EXPECT_GT(form->Height(), 358 + 10);
  EXPECT_GT(form->Width(), 488);

  form->SetLeft(40);
  form->SetTop(-3);  // partly above the screen, as centring on a small one gives
  EXPECT_EQ(form->Left(), 40);
  EXPECT_EQ(form->Top(), -3);
}

TEST(FormTest, EscapeAndEnterDoNotCloseItAndACloseRequestDoes) {
  auto form = fw::MakeForm<fw::TForm>();
  form->SetClientSize(200, 100);
  auto* edit = new fw::TEdit(form.get());  // owned by the form
  edit->SetParent(form.get());
  edit->SetBounds(10, 10, 100, 20);
  form->Show();
  fwtest::PumpFor(50ms);
  ::SetFocus(fw::HandleOf(edit));
  for (WPARAM key : {VK_ESCAPE, VK_RETURN}) {
    ::PostMessageW(fw::HandleOf(edit), WM_KEYDOWN, key, 1);
    ::PostMessageW(fw::HandleOf(edit), WM_KEYUP, key, 0xC0000001);
  }
  fwtest::PumpFor(100ms);
  EXPECT_TRUE(form->Visible());

  ::PostMessageW(fw::HandleOf(form.get()), WM_CLOSE, 0, 0);
  fwtest::PumpFor(50ms);
  EXPECT_FALSE(form->Visible());
  EXPECT_FALSE(fw::Application->Terminated());  // not the main window
}

std::string Described(HWND window) {
  wchar_t name[64] = L"";
  if (window != nullptr) ::GetClassNameW(window, name, 64);
  return "focus on " + std::to_string(reinterpret_cast<std::uintptr_t>(window)) + " " +
         fwtest::Text(window) + " of class " + nxr4::Narrow(name);
}

TEST(FormTest, TakesTheFocusToItsFirstTabStopAndBackAfterAnotherWindow) {
  auto form = fw::MakeForm<fw::TForm>();
  form->SetClientSize(200, 100);
  auto* first = new fw::TEdit(form.get());  // owned by the form
  first->SetParent(form.get());
  first->SetBounds(10, 10, 100, 20);
  auto* second = new fw::TEdit(form.get());  // owned by the form
  second->SetParent(form.get());
  second->SetBounds(10, 40, 100, 20);
  form->Show();
  ::SetForegroundWindow(fw::HandleOf(form.get()));
  // Wine's desktop makes a window the foreground one some time after it was asked to.
  const auto inFront = [](const fw::TForm* f) {
    return [f] { return ::GetForegroundWindow() == fw::HandleOf(f); };
  };
  ASSERT_TRUE(fwtest::PumpUntil(inFront(form.get()), 5s));
  EXPECT_TRUE(fwtest::PumpUntil([&] { return ::GetFocus() == fw::HandleOf(first); }, 1s))
      << Described(::GetFocus());

  ::SetFocus(fw::HandleOf(second));
  auto other = fw::MakeForm<fw::TForm>();
  other->SetClientSize(100, 50);
  other->ShowNormalInFront();
  ASSERT_TRUE(fwtest::PumpUntil(inFront(other.get()), 5s));
  form->ShowNormalInFront();
  ASSERT_TRUE(fwtest::PumpUntil(inFront(form.get()), 5s));
  fwtest::PumpFor(50ms);
  EXPECT_EQ(::GetFocus(), fw::HandleOf(second));
}

}  // namespace
