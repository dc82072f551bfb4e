/*
 * Controls are set through their framework methods and then checked both there and on the Qt
 * widget underneath, which WidgetOf hands out. Tests that click, or that depend on painting, first
 * show the form and wait until it is exposed. The others work on a form that is never shown. Casts
 * of the widget to a Qt class are unchecked, so they depend on which widget the control creates.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "ExtCtrls.h"
#include "Form.h"
#include "Native.h"
#include "QtFont.h"
#include "StdCtrls.h"
#include "UiTestSupport.h"

namespace {

using uitest::App;

// The aliases below reuse this one fixture under several suite names, so a change here reaches all
// of them. The application is declared first so that it exists before the form and outlives it.
struct Fixture : ::testing::Test {
  void SetUp() override { form->SetClientSize(300, 200); }
  template <class T>
  T* Add(int left, int top, int width, int height) {
    auto* control = new T(form.get());  // owned by the form
    control->SetParent(form.get());
    control->SetBounds(left, top, width, height);
    return control;
  }
  fw::TApplication& app = App();  // before the form
  fw::FormPtr<fw::TForm> form = fw::MakeForm<fw::TForm>();
};

using CheckBoxTest = Fixture;

TEST_F(CheckBoxTest, ClickEventFollowsEveryChangeByProgramOrUser) {
  auto* box = Add<fw::TCheckBox>(10, 10, 100, 20);
  std::vector<bool> seenStates;
  box->OnClick = [&](fw::TComponent* sender) {
    EXPECT_EQ(sender, box);
    // The state is read inside the handler, so the event has to come after the change: the first
    // entry is true only if the tick is already set.
    seenStates.push_back(box->Checked());
  };

  box->SetChecked(true);
  box->SetChecked(true);  // no change, no event
  box->SetChecked(false);
  EXPECT_EQ(seenStates, (std::vector<bool>{true, false}));

  form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(fw::WidgetOf(form)));
  // The point lies near the left edge and halfway down the 20 pixel height, to land on the tick
  // square and not on the empty area to its right.
  QTest::mouseClick(fw::WidgetOf(box), Qt::LeftButton, {}, QPoint(8, 10));
  EXPECT_EQ(seenStates, (std::vector<bool>{true, false, true}));
  EXPECT_TRUE(box->Checked());
}

TEST_F(CheckBoxTest, DisablingKeepsTheTick) {
  auto* box = Add<fw::TCheckBox>(10, 10, 100, 20);
  box->SetChecked(true);
  box->SetEnabled(false);
  EXPECT_TRUE(box->Checked());
  EXPECT_FALSE(box->Enabled());
}

using ComboBoxTest = Fixture;

TEST_F(ComboBoxTest, ChoosesOnlyFromItsEntriesIncludingAnEmptyOne) {
  auto* combo = Add<fw::TComboBox>(10, 10, 80, 20);
  combo->SetItems({"COM1", "COM2", ""});
  // A QComboBox chooses its first entry by itself when it is filled, so the control has to undo
  // that to start with nothing chosen.
  EXPECT_EQ(combo->ItemIndex(), -1);
  combo->SetItemIndex(2);
  EXPECT_EQ(combo->ItemIndex(), 2);
  // An empty entry and no choice cannot be told apart by their text, so the index is what counts:
  // 2 here, -1 below.
  EXPECT_EQ(combo->Text(), "");
  combo->SetItemIndex(3);  // out of range: nothing chosen
  EXPECT_EQ(combo->ItemIndex(), -1);

  combo->SetItemIndex(0);
  form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(fw::WidgetOf(form)));
  fw::WidgetOf(combo)->setFocus();
  // No entry begins with any of these characters, so typing them may neither move the choice nor
  // add an entry.
  QTest::keyClicks(fw::WidgetOf(combo), "xyz9");
  EXPECT_EQ(combo->ItemCount(), 3);
  EXPECT_EQ(combo->ItemIndex(), 0);
  EXPECT_EQ(combo->Text(), "COM1");
  EXPECT_EQ(static_cast<QComboBox*>(fw::WidgetOf(combo))->lineEdit(), nullptr);
}

using EditTest = Fixture;

TEST_F(EditTest, KeepsTextOfAnyLength) {
  auto* edit = Add<fw::TEdit>(10, 10, 80, 20);
  // QLineEdit cuts text at 32767 characters by default, so 100000 get through only if the control
  // raises that limit.
  const std::string longText(100000, '7');
  edit->SetText(longText);
  EXPECT_EQ(edit->Text(), longText);
  edit->SetText("全角テキスト");
  EXPECT_EQ(edit->Text(), "全角テキスト");
}

// A status line must show what matters first, even when the rest does not fit.
TEST_F(EditTest, ALongTextSetByTheProgramIsShownFromItsStart) {
  auto* edit = Add<fw::TEdit>(10, 10, 80, 20);
  form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(fw::WidgetOf(form)));
  auto* line = static_cast<QLineEdit*>(fw::WidgetOf(edit));
  for (const std::string text : {"状態：これはとても長い状態の行で、欄には収まりません", "short"}) {
    edit->SetText(text);
    line->repaint();  // the scroll position is worked out when it is painted
    // Position 0 just inside the left edge means the first character is there. A text scrolled to
    // its end would give a higher position.
    EXPECT_EQ(line->cursorPositionAt(QPoint(line->contentsRect().left() + 2, 10)), 0) << text;
  }
}

TEST_F(EditTest, ATextTooWideForTheBoxIsItsToolTip) {
  auto* edit = Add<fw::TEdit>(10, 10, 80, 20);
  auto* line = static_cast<QLineEdit*>(fw::WidgetOf(edit));
  const std::string wide = "状態：これはとても長い状態の行で、欄には収まりません";
  edit->SetText(wide);
  EXPECT_EQ(line->toolTip().toStdString(), wide);
  edit->SetText("ok");
  EXPECT_EQ(line->toolTip().toStdString(), "");
  const std::string typed = " and a great deal more typed by the user";
  // Moves the cursor to the end without selecting, so the typed text follows "ok" wherever the
  // cursor stood. Typing bypasses SetText, so the tool tip has to follow the user's changes too.
  line->end(false);
  QTest::keyClicks(line, QString::fromStdString(typed));
  EXPECT_EQ(line->toolTip().toStdString(), "ok" + typed);
}

using OwnerTest = Fixture;

TEST_F(OwnerTest, ControlsAndTheirWidgetsGoWithTheForm) {
  auto* panel = Add<fw::TPanel>(10, 10, 100, 100);
  auto* inner = new fw::TButton(form.get());  // owned by the form, sits in the panel
  inner->SetParent(panel);
  // A QPointer turns null when its object is destroyed, so the widgets can be checked safely after
  // the delete.
  QPointer<QWidget> panelWidget = fw::WidgetOf(panel);
  QPointer<QWidget> innerWidget = fw::WidgetOf(inner);
  EXPECT_EQ(innerWidget->parentWidget(), panelWidget.data());

  delete panel;  // its child widget goes along; the button stays a component of the form
  EXPECT_TRUE(panelWidget.isNull());
  EXPECT_TRUE(innerWidget.isNull());
  // Ownership and placement are separate: the panel has left the form's list, while the button is
  // still in it, now without a widget.
  EXPECT_EQ(form->ComponentCount(), 1u);
  form.reset();  // must not touch the widget that is already gone
}

using FormTest = Fixture;

TEST_F(FormTest, ComesBackFromMinimisedWhenAskedToShowInFront) {
  form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(fw::WidgetOf(form)));
  fw::WidgetOf(form)->showMinimized();
  // Without this check the test would pass even if the window had never been minimised.
  ASSERT_TRUE(fw::WidgetOf(form)->isMinimized());
  form->ShowNormalInFront();
  EXPECT_FALSE(fw::WidgetOf(form)->isMinimized());
  EXPECT_TRUE(form->Visible());
}

TEST(Fonts, WindowsFacesMapToInstalledJapaneseFaces) {
  App();
  struct Case {
    const char* name;
    int height;
    bool bold;
    const char* family;
  } cases[] = {
      {"ＭＳ Ｐゴシック", 12, false, "IPAPGothic"},
      {"ＭＳ Ｐゴシック", 13, true, "IPAPGothic"},
      {"ＭＳ ゴシック", 16, true, "IPAGothic"},
  };
  for (const auto& c : cases) {
    // QFontInfo describes the font Qt actually matched, not the one asked for, so the test needs
    // the IPA fonts installed. The height is expected back unchanged as a pixel size.
    const QFontInfo info(fw::ToQFont({c.name, c.height, c.bold}));
    EXPECT_EQ(info.family().toStdString(), c.family) << c.name;
    EXPECT_EQ(info.pixelSize(), c.height) << c.name;
    EXPECT_EQ(info.bold(), c.bold) << c.name;
  }
}

}  // namespace
