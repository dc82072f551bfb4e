// The controls as Win32 has them, driven as a user drives them: through their windows.
#include <gtest/gtest.h>

#include "Application.h"
#include "Exception.h"
#include "ExtCtrls.h"
#include "Form.h"
#include "Native.h"
#include "StdCtrls.h"
#include "Support.h"

namespace {

using namespace std::chrono_literals;

class ControlsTest : public testing::Test {
 protected:
  void SetUp() override {
    form = fw::MakeForm<fw::TForm>();
    form->SetClientSize(300, 200);
    form->Show();
    fwtest::PumpFor(50ms);
  }

  template <class T>
  T* Place(int left, int top, int width, int height, fw::TControl* parent = nullptr) {
    auto* control = new T(form.get());  // owned by the form
    control->SetParent(parent != nullptr ? parent : form.get());
    control->SetBounds(left, top, width, height);
    return control;
  }

  fw::FormPtr<fw::TForm> form;
};

TEST_F(ControlsTest, CheckBoxClickFollowsEveryChangeOfTheUserAndOfTheProgram) {
  auto* box = Place<fw::TCheckBox>(10, 10, 100, 20);
  std::vector<bool> seen;  // the state each click event found
  box->OnClick = [&](fw::TComponent* sender) {
    EXPECT_EQ(sender, box);
    seen.push_back(box->Checked());
  };
  HWND window = fw::HandleOf(box);

  ::SendMessageW(window, BM_CLICK, 0, 0);  // the mouse, as the system plays it
  EXPECT_EQ(seen, (std::vector<bool>{true}));
  ::SendMessageW(window, BM_CLICK, 0, 0);
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));

  // The space key, through the loop's dialog handling.
  ::SetFocus(window);
  ::PostMessageW(window, WM_KEYDOWN, VK_SPACE, 0x00390001);
  ::PostMessageW(window, WM_KEYUP, VK_SPACE, 0xC0390001);
  fwtest::PumpFor(50ms);
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));

  seen.clear();
  box->SetChecked(true);  // no change: no event
  EXPECT_TRUE(seen.empty());
  box->SetChecked(false);
  box->SetChecked(false);
  box->SetChecked(true);
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
  EXPECT_EQ(::SendMessageW(window, BM_GETCHECK, 0, 0), BST_CHECKED);

  // Two states only: a third is never shown.
  EXPECT_EQ(::GetWindowLongW(window, GWL_STYLE) & BS_TYPEMASK, BS_AUTOCHECKBOX);
}

TEST_F(ControlsTest, DropDownListTakesNoTypedText) {
  auto* list = Place<fw::TComboBox>(10, 10, 80, 20);
  list->SetItems({"COM1", "COM2", ""});
  EXPECT_EQ(list->ItemIndex(), -1);
  list->SetItemIndex(0);
  HWND window = fw::HandleOf(list);
  // No edit field to type into.
  EXPECT_EQ(::FindWindowExW(window, nullptr, L"Edit", nullptr), nullptr);
  EXPECT_EQ(::GetWindowLongW(window, GWL_STYLE) & 3, CBS_DROPDOWNLIST);

  ::SetFocus(window);
  for (wchar_t c : std::wstring(L"XYZ9")) ::SendMessageW(window, WM_CHAR, c, 0);
  EXPECT_EQ(list->Text(), "COM1");
  EXPECT_EQ(fwtest::Text(window), "COM1");

  // The empty last entry is an entry like the others.
  list->SetItemIndex(2);
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_EQ(list->Text(), "");
  list->SetItemIndex(3);
  EXPECT_EQ(list->ItemIndex(), -1);
  EXPECT_EQ(list->ItemCount(), 3);
  EXPECT_EQ(list->Item(1), "COM2");
}

TEST_F(ControlsTest, EditHasNoLengthLimitAndShowsAProgramTextFromItsStart) {
  auto* edit = Place<fw::TEdit>(10, 10, 100, 20);
  HWND window = fw::HandleOf(edit);
  EXPECT_GE(static_cast<DWORD>(::SendMessageW(window, EM_GETLIMITTEXT, 0, 0)), 0x7FFFFFFEu);

  const std::string longText = std::string(50000, '7') + "終";
  edit->SetText(longText);
  EXPECT_EQ(edit->Text(), longText);
  DWORD start = 1, end = 1;
  ::SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 0u);
  // The first character is the one in view.
  const LRESULT at = ::SendMessageW(window, EM_CHARFROMPOS, 0, MAKELPARAM(4, 4));
  EXPECT_EQ(LOWORD(at), 0);

  // Typed on past the old 32767-character default.
  const auto length = static_cast<WPARAM>(::GetWindowTextLengthW(window));
  ::SendMessageW(window, EM_SETSEL, length, static_cast<LPARAM>(length));
  ::SendMessageW(window, WM_CHAR, L'x', 0);
  EXPECT_EQ(edit->Text(), longText + "x");
  EXPECT_EQ(::GetWindowLongW(window, GWL_STYLE) & ES_READONLY, 0);
}

TEST_F(ControlsTest, ButtonClicksButIsNoTabStop) {
  auto* button = Place<fw::TButton>(10, 10, 75, 25);
  button->SetCaption("終了");
  int clicks = 0;
  button->OnClick = [&](fw::TComponent*) { ++clicks; };
  HWND window = fw::HandleOf(button);
  ::SendMessageW(window, BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(::GetWindowLongW(window, GWL_STYLE) & WS_TABSTOP, 0);
  EXPECT_EQ(::GetWindowLongW(window, GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
  EXPECT_EQ(fwtest::Text(window), "終了");

  button->SetEnabled(false);
  EXPECT_FALSE(::IsWindowEnabled(window));
  EXPECT_FALSE(button->Enabled());
}

TEST_F(ControlsTest, PanelPassesItsChildrensNotificationsToThem) {
  auto* panel = Place<fw::TPanel>(10, 10, 200, 150);
  auto* button = Place<fw::TButton>(20, 30, 75, 25, panel);
  auto* box = Place<fw::TCheckBox>(20, 70, 90, 20, panel);
  int clicks = 0, boxClicks = 0;
  button->OnClick = [&](fw::TComponent*) { ++clicks; };
  box->OnClick = [&](fw::TComponent*) { ++boxClicks; };
  ::SendMessageW(fw::HandleOf(button), BM_CLICK, 0, 0);
  ::SendMessageW(fw::HandleOf(box), BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(boxClicks, 1);
  EXPECT_EQ(::GetParent(fw::HandleOf(button)), fw::HandleOf(panel));
  EXPECT_TRUE(::GetWindowLongW(fw::HandleOf(panel), GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
}

TEST_F(ControlsTest, LabelIsSizedToItsTextAgainAfterEachChange) {
  auto* label = new fw::TLabel(form.get());  // owned by the form
  label->SetParent(form.get());
  label->SetFont(fw::TFont{"ＭＳ ゴシック", 16, false});
  label->SetCaption("ＦＳ");
  label->SetPosition(24, 28);
  const int narrow = label->Width();
  label->SetCaption("ＦＳ表示 = ");
  const int wide = label->Width();
  EXPECT_GT(narrow, 0);
  EXPECT_GT(wide, narrow + 40);  // two full-width and three half-width characters more
  RECT r{};
  ::GetClientRect(fw::HandleOf(label), &r);
  EXPECT_EQ(r.right, wide);
  EXPECT_EQ(label->Left(), 24);
  EXPECT_EQ(label->Top(), 28);
}

TEST_F(ControlsTest, AnExceptionFromAClickIsReportedOnceAndTheWindowGoesOn) {
  fw::Application->SetTitle("NXR4_Cal");
  auto* failing = Place<fw::TButton>(10, 10, 75, 25);
  auto* working = Place<fw::TButton>(100, 10, 75, 25);
  int worked = 0;
  failing->OnClick = [](fw::TComponent*) { throw fw::EConvertError("'12a' は整数ではありません"); };
  working->OnClick = [&](fw::TComponent*) { ++worked; };

  fwtest::BoxWatcher watcher;
  ::SendMessageW(fw::HandleOf(failing), BM_CLICK, 0, 0);
  ASSERT_EQ(watcher.Boxes().size(), 1u);
  EXPECT_EQ(watcher.Boxes()[0].caption, "NXR4_Cal");
  EXPECT_EQ(watcher.Boxes()[0].text, "'12a' は整数ではありません.");

  // The window goes on: the next events are served, the same fault reported again.
  ::SendMessageW(fw::HandleOf(working), BM_CLICK, 0, 0);
  EXPECT_EQ(worked, 1);
  ::SendMessageW(fw::HandleOf(failing), BM_CLICK, 0, 0);
  EXPECT_EQ(watcher.Boxes().size(), 2u);
  EXPECT_TRUE(form->Visible());
}

}  // namespace
