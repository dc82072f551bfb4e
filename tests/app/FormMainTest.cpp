/*
 * Builds the main form and compares its controls with literal expectations: layout, texts, fonts,
 * focus order, accessibility and enabled states. Each test gets a new form from the fixture. Tests
 * that send clicks or keys show the window first, while the others read or call the form without
 * showing it. The screen object is shared by all tests, so the fixture drops a faked screen size
 * after each one. Most checks run over tables of cases, and a trace names the failing row.
 */
#include "NXR4_Cal_Main.h"
#include "Native.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QFontInfo>
#include <QTest>
#include <string>
#include <vector>

#include "Screen.h"
#include "StrToInt.h"
#include "UiTestSupport.h"

namespace {

struct FormMainTest : ::testing::Test {
  // The faked size lives in the global Screen object and would outlast the test that set it.
  // TearDown also runs after an assertion has ended a test early.
  void TearDown() override { fw::Screen->SetSizeForTesting(std::nullopt); }

  void ShowForm() {
    form->Show();
    // Waits until the window system has exposed the window, since focus and clicks sent earlier
    // could miss it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fw::WidgetOf(form)));
  }

  // Members are initialised in the order they are declared, so App() has run when MakeForm is
  // called. Qt ends the process if a widget is built without an application object.
  fw::TApplication& app = uitest::App();  // before the form
  fw::FormPtr<TFormMain> form = fw::MakeForm<TFormMain>();
};

// Reads by index from 0 to ItemCount() - 1, so order and duplicates are kept and a blank entry
// comes back as an empty string.
std::vector<std::string> Items(const fw::TComboBox* combo) {
  std::vector<std::string> items;
  for (int i = 0; i < combo->ItemCount(); ++i) items.push_back(combo->Item(i));
  return items;
}

TEST_F(FormMainTest, StartsWithTheStartUpState) {
  EXPECT_EQ(form->Caption(), "NXR4 設定/校正プログラム");
  EXPECT_EQ(form->ClientWidth(), 488);
  EXPECT_EQ(form->ClientHeight(), 358);

  EXPECT_EQ(form->ComboBox1->Text(), "COM1");
  EXPECT_EQ(form->ComboBox3->Text(), "100000");
  EXPECT_EQ(form->ComboBox4->Text(), "4.7Hz");
  EXPECT_EQ(form->Edit1->Text(), "+050000");
  EXPECT_EQ(form->Edit2->Text(), "050000");
  EXPECT_EQ(form->Edit3->Text(), "COM番号を選んで接続確認して下さい");

  // The caption is streamed because a failure inside the loop would otherwise not tell which
  // button it was.
  for (auto* off : {form->Button1, form->Button2, form->Cal_Zero_Btn, form->CalBtn}) {
    EXPECT_FALSE(off->Enabled()) << off->Caption();
  }
  for (auto* on : {form->CheckBtn, form->QuitBtn}) EXPECT_TRUE(on->Enabled()) << on->Caption();
  EXPECT_TRUE(form->ComboBox1->Enabled());
  EXPECT_TRUE(form->CheckBox1->Enabled());
  EXPECT_TRUE(form->CheckBox2->Enabled());
  EXPECT_FALSE(form->CheckBox1->Checked());
  EXPECT_FALSE(form->CheckBox2->Checked());
}

TEST_F(FormMainTest, ListsHoldTheirEntries) {
  // Twenty ports and one blank entry make 21 items, so the blank one has index 20, which is
  // selected below.
  std::vector<std::string> ports;
  for (int n = 1; n <= 20; ++n) ports.push_back("COM" + std::to_string(n));
  ports.emplace_back("");
  EXPECT_EQ(Items(form->ComboBox1), ports);
  EXPECT_EQ(Items(form->ComboBox3), (std::vector<std::string>{"100000", "10000.0", "1000.00",
                                                              "100.000", "10.0000", "1.00000"}));
  EXPECT_EQ(Items(form->ComboBox4),
            (std::vector<std::string>{"4.7Hz", "7.5Hz", "10Hz", "20Hz", "50Hz", "60Hz", "100Hz",
                                      "200Hz", "400Hz", "800Hz", "960Hz"}));
  form->ComboBox1->SetItemIndex(20);  // the empty entry is a choice like the others
  EXPECT_EQ(form->ComboBox1->ItemIndex(), 20);
  EXPECT_EQ(form->ComboBox1->Text(), "");
}

// Left and top are given within the parent in the same row, so a control moved to another panel
// needs new numbers as well as a new parent.
TEST_F(FormMainTest, ControlsSitWhereTheLayoutPutsThem) {
  struct Case {
    const char* name;
    fw::TControl* control;
    fw::TControl* parent;
    int left, top, width, height;  // width 0: sized to its text
  } cases[] = {
      {"QuitBtn", form->QuitBtn, form.get(), 380, 304, 75, 25},
      {"CheckBtn", form->CheckBtn, form.get(), 380, 272, 75, 25},
      {"ComboBox1", form->ComboBox1, form.get(), 380, 244, 73, 20},
      {"Panel1", form->Panel1, form.get(), 24, 56, 241, 177},
      {"Label7", form->Label7, form->Panel1, 24, 28, 0, 0},
      {"Edit2", form->Edit2, form->Panel1, 136, 24, 73, 24},
      {"Label8", form->Label8, form->Panel1, 24, 62, 0, 0},
      {"ComboBox3", form->ComboBox3, form->Panel1, 136, 60, 81, 21},
      {"Label9", form->Label9, form->Panel1, 24, 94, 0, 0},
      {"ComboBox4", form->ComboBox4, form->Panel1, 136, 92, 81, 21},
      {"Button1", form->Button1, form->Panel1, 32, 136, 75, 25},
      {"Button2", form->Button2, form->Panel1, 136, 136, 75, 25},
      {"Panel2", form->Panel2, form.get(), 272, 56, 185, 73},
      {"Cal_Zero_Btn", form->Cal_Zero_Btn, form->Panel2, 48, 24, 89, 25},
      {"Panel3", form->Panel3, form.get(), 272, 136, 185, 97},
      {"Label1", form->Label1, form->Panel3, 16, 21, 0, 0},
      {"Edit1", form->Edit1, form->Panel3, 88, 17, 81, 24},
      {"CalBtn", form->CalBtn, form->Panel3, 48, 56, 89, 25},
      {"Edit3", form->Edit3, form.get(), 24, 16, 433, 20},
      {"CheckBox1", form->CheckBox1, form.get(), 256, 244, 89, 25},
      {"CheckBox2", form->CheckBox2, form.get(), 256, 280, 81, 17},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.control->Parent(), c.parent);
    // The parent is checked at the control and again in the Qt widget tree, so the two cannot
    // drift apart unnoticed.
    EXPECT_EQ(fw::WidgetOf(c.control)->parentWidget(), fw::WidgetOf(c.parent));
    EXPECT_EQ(c.control->Left(), c.left);
    EXPECT_EQ(c.control->Top(), c.top);
    // A text-sized label depends on font metrics, so only its parent and position are compared.
    if (c.width != 0) {
      EXPECT_EQ(c.control->Width(), c.width);
      EXPECT_EQ(c.control->Height(), c.height);
    }
  }
}

// The texts are compared exactly, full-width letters and blanks included: the three labels on
// Panel1 end in a space after the equals sign, Label1 does not.
TEST_F(FormMainTest, LabelsAndButtonsCarryTheirTexts) {
  EXPECT_EQ(form->Label7->Caption(), "ＦＳ表示 = ");
  EXPECT_EQ(form->Label8->Caption(), "小数点表示 = ");
  EXPECT_EQ(form->Label9->Caption(), "計測周波数 = ");
  EXPECT_EQ(form->Label1->Caption(), "荷重値 =");
  EXPECT_EQ(form->QuitBtn->Caption(), "終了");
  EXPECT_EQ(form->CheckBtn->Caption(), "接続確認");
  EXPECT_EQ(form->Button1->Caption(), "設定書換え");
  EXPECT_EQ(form->Button2->Caption(), "設定読出し");
  EXPECT_EQ(form->Cal_Zero_Btn->Caption(), "ゼロ校正");
  EXPECT_EQ(form->CalBtn->Caption(), "荷重校正");
  EXPECT_EQ(form->CheckBox1->Caption(), "38.4k baud");
  EXPECT_EQ(form->CheckBox2->Caption(), "57.6k baud");
}

TEST_F(FormMainTest, FontsFollowTheLayout) {
  struct Case {
    const char* name;
    fw::TControl* control;
    const char* family;
    int pixels;
    bool bold;
  } cases[] = {
      {"QuitBtn", form->QuitBtn, "IPAPGothic", 12, false},
      {"Edit3", form->Edit3, "IPAPGothic", 12, false},
      {"CheckBox2", form->CheckBox2, "IPAPGothic", 12, false},
      {"Label7", form->Label7, "IPAGothic", 16, false},
      {"Edit2", form->Edit2, "IPAGothic", 16, true},
      {"ComboBox3", form->ComboBox3, "IPAPGothic", 13, true},
      {"ComboBox4", form->ComboBox4, "IPAPGothic", 13, true},
      {"Label1", form->Label1, "IPAPGothic", 16, false},
      {"Edit1", form->Edit1, "IPAGothic", 16, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // QFontInfo reports the font Qt really picked, while QFont would repeat the one asked for. A
    // family missing on the machine therefore fails here.
    const QFontInfo info(fw::WidgetOf(c.control)->font());
    EXPECT_EQ(info.family().toStdString(), c.family);
    EXPECT_EQ(info.pixelSize(), c.pixels);
    EXPECT_EQ(info.bold(), c.bold);
  }
}

TEST_F(FormMainTest, TabVisitsTheInputsInLayoutOrderAndSkipsTheButtons) {
  // Qt passes over disabled widgets on Tab. With the buttons enabled, they can only be skipped
  // because they take no focus from the Tab key.
  form->Enable_Buttons();
  ShowForm();
  // ComboBox1 stands at both ends, so the last step checks that Tab wraps round. Nine entries mean
  // eight key presses.
  const std::vector<fw::TControl*> expected = {form->ComboBox1, form->Edit2,     form->ComboBox3,
                                               form->ComboBox4, form->Edit1,     form->Edit3,
                                               form->CheckBox1, form->CheckBox2, form->ComboBox1};
  fw::WidgetOf(form->ComboBox1)->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), fw::WidgetOf(form->ComboBox1));
  for (std::size_t i = 1; i < expected.size(); ++i) {
    // The key goes to whichever widget has the focus now, as from a keyboard. One wrong stop
    // shifts those after it, so the first failure is the one to look at.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), fw::WidgetOf(expected[i])) << "after Tab " << i;
  }
}

// Where a label exists, the name must equal its caption, trailing space included, so changing a
// caption means changing this table too.
TEST_F(FormMainTest, ScreenReadersGetANameForEveryInputFromItsLabelOrItsRole) {
  struct Case {
    fw::TControl* control;
    const char* name;
    fw::TLabel* label;  // null: no label on screen
  } cases[] = {
      {form->Edit2, "ＦＳ表示 = ", form->Label7},
      {form->ComboBox3, "小数点表示 = ", form->Label8},
      {form->ComboBox4, "計測周波数 = ", form->Label9},
      {form->Edit1, "荷重値 =", form->Label1},
      {form->ComboBox1, "COM番号", nullptr},
      {form->Edit3, "状態", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QAccessibleInterface* ui = QAccessible::queryAccessibleInterface(fw::WidgetOf(c.control));
    EXPECT_EQ(ui->text(QAccessible::Name).toStdString(), c.name);
    // Asks for the objects that label this control. The name alone would not prove the link, since
    // the same text could have been set by hand.
    const auto labels = ui->relations(QAccessible::Label);
    if (c.label == nullptr) {
      EXPECT_TRUE(labels.empty());
      continue;
    }
    // Has to stop the test on a mismatch, because front() on an empty list is undefined.
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front().first->object(), fw::WidgetOf(c.label));
  }
  // The lists still tell their entry.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(fw::WidgetOf(form->ComboBox4))
                ->text(QAccessible::Value)
                .toStdString(),
            "4.7Hz");
}

// The seven controls the sets write, in the order of their columns.
std::vector<fw::TControl*> SetControls(TFormMain& f) {
  return {f.Button1, f.Button2, f.Cal_Zero_Btn, f.CalBtn, f.CheckBtn, f.CheckBox1, f.CheckBox2};
}

// Runs each set after each of the four, 16 pairs in all, so a control that a set forgets to write
// is caught. If Enable_Buttons_etc left CheckBtn alone, it would still pass after Disable_Buttons,
// but fail after Enable_Buttons, where the flag stays 1.
TEST_F(FormMainTest, ControlStateSetsWriteTheirSevenFlagsAndNothingElse) {
  struct Case {
    const char* name;
    void (TFormMain::*apply)();
    std::vector<bool> flags;
  } cases[] = {
      {"Enable_Buttons", &TFormMain::Enable_Buttons, {1, 1, 1, 1, 1, 1, 1}},
      {"Enable_Buttons_etc", &TFormMain::Enable_Buttons_etc, {1, 1, 1, 1, 0, 0, 0}},
      {"Disable_Buttons", &TFormMain::Disable_Buttons, {0, 0, 0, 0, 0, 0, 0}},
      {"Enable_Buttons_one", &TFormMain::Enable_Buttons_one, {0, 0, 0, 0, 1, 1, 1}},
  };
  const std::vector<fw::TControl*> untouched = {form->QuitBtn,   form->ComboBox1, form->ComboBox3,
                                                form->ComboBox4, form->Edit1,     form->Edit2,
                                                form->Edit3};
  for (const auto& c : cases) {
    // From every starting set, including the same one (applying twice changes nothing).
    for (const auto& from : cases) {
      SCOPED_TRACE(std::string(from.name) + " then " + c.name);
      (form.get()->*from.apply)();
      // The tick, the text and the disabled port list differ from the start-up state, so a set
      // that resets them to their defaults is noticed as well as one that changes them.
      form->CheckBox2->SetChecked(true);
      form->Edit3->SetText("typed by the user");
      form->ComboBox1->SetEnabled(false);  // as the connection check leaves it

      (form.get()->*c.apply)();
      std::vector<bool> flags;
      for (auto* control : SetControls(*form)) flags.push_back(control->Enabled());
      EXPECT_EQ(flags, c.flags);
      EXPECT_FALSE(form->ComboBox1->Enabled());
      for (auto* control : untouched) {
        // ComboBox1 was switched off above and has its own check, so the loop passes over it.
        if (control != form->ComboBox1) {
          EXPECT_TRUE(control->Enabled());
        }
      }
      EXPECT_FALSE(form->CheckBox1->Checked());
      EXPECT_TRUE(form->CheckBox2->Checked());
      EXPECT_EQ(form->Edit3->Text(), "typed by the user");
      // One form serves all the pairs, so the marks are taken back before the next one.
      form->ComboBox1->SetEnabled(true);
      form->CheckBox2->SetChecked(false);
    }
  }
}

// User sends a mouse click to the widget, Program calls SetChecked. Both must lead to the same end
// state.
enum class By { User, Program };

// Ticking one box clears the other, while unticking a box leaves the other as it is, so both may
// end up off.
TEST_F(FormMainTest, AtMostOneSpeedBoxIsTicked) {
  struct Case {
    bool start1, start2;
    int box;  // 1 or 2
    bool tick;
    By by;
    bool end1, end2;
  } cases[] = {
      {false, true, 1, true, By::User, true, false},
      {true, false, 2, true, By::User, false, true},
      {false, true, 1, true, By::Program, true, false},
      {true, false, 2, true, By::Program, false, true},
      {false, false, 1, true, By::User, true, false},
      {false, false, 2, true, By::Program, false, true},
      {true, false, 1, false, By::User, false, false},  // both may be off
      {false, true, 2, false, By::Program, false, false},
  };
  ShowForm();
  for (const auto& c : cases) {
    SCOPED_TRACE("box " + std::to_string(c.box) + (c.tick ? " ticked" : " unticked") +
                 (c.by == By::User ? " by the user" : " by the program") + " from " +
                 std::to_string(c.start1) + std::to_string(c.start2));
    // Set the start without the handlers, which would already enforce the rule.
    form->CheckBox1->OnClick = nullptr;
    form->CheckBox2->OnClick = nullptr;
    form->CheckBox1->SetChecked(c.start1);
    form->CheckBox2->SetChecked(c.start2);
    // The handlers must be back before the step under test, or the other box would keep its tick.
    form->CheckBox1->OnClick = fw::Bind(form.get(), &TFormMain::CheckBox1Click);
    form->CheckBox2->OnClick = fw::Bind(form.get(), &TFormMain::CheckBox2Click);

    fw::TCheckBox* box = c.box == 1 ? form->CheckBox1 : form->CheckBox2;
    if (c.by == By::User) {
      // A click toggles, so it gives the wanted state only if the box starts in the opposite one.
      // A row that breaks this is a mistake in the table.
      ASSERT_NE(box->Checked(), c.tick);
      // A check box reacts on its mark and text only, and the middle of a wide one may be blank,
      // so the click goes near the left edge at half height: y is 12 for the box 25 high and 8 for
      // the one 17 high.
      QTest::mouseClick(fw::WidgetOf(box), Qt::LeftButton, {}, QPoint(8, box->Height() / 2));
    } else {
      box->SetChecked(c.tick);
    }
    EXPECT_EQ(form->CheckBox1->Checked(), c.end1);
    EXPECT_EQ(form->CheckBox2->Checked(), c.end2);
  }
}

// The position is half the difference between screen and client size: (1024 - 488) / 2 = 268 and
// (768 - 358) / 2 = 205. On a screen smaller than the form it turns negative: (300 - 488) / 2 =
// -94.
TEST_F(FormMainTest, CentresOnTheScreenTruncatingTowardZero) {
  struct Case {
    int screenWidth, screenHeight;
    int left, top;
  } cases[] = {
      {1024, 768, 268, 205},
      {488 + 695, 358 + 695, 347, 347},  // odd difference: the half is truncated
      {488 - 3, 358 - 3, -1, -1},        // smaller screen: -3 / 2 is -1, not -2
      {300, 200, -94, -79},
      {488, 358, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.screenWidth) + "x" + std::to_string(c.screenHeight));
    fw::Screen->SetSizeForTesting(fw::TScreen::Size{c.screenWidth, c.screenHeight});
    // The position is read straight after building, so the size must be faked first and each case
    // needs a form of its own.
    auto centred = fw::MakeForm<TFormMain>();
    EXPECT_EQ(centred->Left(), c.left);
    EXPECT_EQ(centred->Top(), c.top);
  }
}

TEST_F(FormMainTest, QuitButtonClosesTheWindow) {
  ShowForm();
  QTest::mouseClick(fw::WidgetOf(form->QuitBtn), Qt::LeftButton);
  // Closing hides the window but leaves the form object with the fixture, so it can still be
  // asked.
  EXPECT_FALSE(form->Visible());
}

TEST_F(FormMainTest, ConversionErrorInAHandlerIsReportedAndTheWindowKeepsWorking) {
  // The settings write converts the full-scale field like this.
  form->Enable_Buttons();
  // Edit3 serves as a trace: it is written before and after the conversion, so the text left at
  // the end shows that StrToInt ended the handler.
  form->Button1->OnClick = [this](fw::TComponent*) {
    form->Edit3->SetText("converting");
    fw::StrToInt(form->Edit2->Text());
    form->Edit3->SetText("converted");
  };
  ShowForm();
  fw::WidgetOf(form->Edit2)->setFocus();
  // End puts the caret behind the existing text and drops any selection, so the typed letter gives
  // 050000x.
  QTest::keyClick(fw::WidgetOf(form->Edit2), Qt::Key_End);
  QTest::keyClicks(fw::WidgetOf(form->Edit2), "x");

  // Must exist before the click, since the box opens and is dealt with while mouseClick is still
  // running.
  uitest::BoxWatcher boxes;
  QTest::mouseClick(fw::WidgetOf(form->Button1), Qt::LeftButton);
  ASSERT_EQ(boxes.Seen().size(), 1u);
  EXPECT_EQ(boxes.Seen()[0].caption, "NXR4_Cal");
  EXPECT_EQ(boxes.Seen()[0].text, "'050000x' は整数ではありません.");
  EXPECT_EQ(boxes.Seen()[0].icon, QMessageBox::Critical);
  EXPECT_EQ(form->Edit3->Text(), "converting");

  // Ticking one box and then the other shows that handlers still run: the second click must clear
  // the first box, and no further message may appear.
  QTest::mouseClick(fw::WidgetOf(form->CheckBox1), Qt::LeftButton, {}, QPoint(8, 12));
  QTest::mouseClick(fw::WidgetOf(form->CheckBox2), Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_FALSE(form->CheckBox1->Checked());
  EXPECT_TRUE(form->CheckBox2->Checked());
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(boxes.Seen().size(), 1u);
}

}  // namespace
