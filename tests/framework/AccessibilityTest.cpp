// What a screen reader gets from the controls: names, the label relation, the lists' entries.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QComboBox>
#include <QTest>

#include "Form.h"
#include "Native.h"
#include "StdCtrls.h"
#include "UiTestSupport.h"

namespace {

// Each test gets a fresh form of 300 by 200. Members are built in declaration order and destroyed
// in reverse, so the application exists before the form's first widget and outlives its last one.
// Swapping the two fields would create a widget without an application, which Qt does not allow.
struct AccessibilityTest : ::testing::Test {
  void SetUp() override { form->SetClientSize(300, 200); }
  template <class T>
  T* Add(int left, int top) {
    auto* control = new T(form.get());  // owned by the form
    control->SetParent(form.get());
    control->SetBounds(left, top, 100, 24);
    return control;
  }
  fw::TLabel* AddLabel(const std::string& caption) {
    auto* label = new fw::TLabel(form.get());  // owned by the form
    label->SetParent(form.get());
    label->SetCaption(caption);
    label->SetPosition(10, 10);
    return label;
  }
  // Qt keeps the returned interface in its own cache and drops it with the widget, so callers must
  // neither delete it nor use it after the control is gone.
  static QAccessibleInterface* Ui(const fw::TControl* control) {
    return QAccessible::queryAccessibleInterface(fw::WidgetOf(control));
  }
  static std::string Name(const fw::TControl* control) {
    return Ui(control)->text(QAccessible::Name).toStdString();
  }
  // Gives the object at the other end of the relation, and null unless there is exactly one. A
  // missing relation and a doubled one therefore both fail the comparison with the expected
  // widget.
  static QObject* RelatedBy(const fw::TControl* control, QAccessible::Relation relation) {
    const auto related = Ui(control)->relations(relation);
    return related.size() == 1 ? related.front().first->object() : nullptr;
  }

  fw::TApplication& app = uitest::App();  // before the form
  fw::FormPtr<fw::TForm> form = fw::MakeForm<fw::TForm>();
};

TEST_F(AccessibilityTest, ALabelNamesItsControlAndTheyPointAtEachOther) {
  auto* edit = Add<fw::TEdit>(120, 10);
  auto* list = Add<fw::TComboBox>(120, 40);
  list->SetItems({"4.7Hz", "7.5Hz"});
  // An entry is chosen on purpose: a list without a name is named by its entry, so "7.5Hz" would
  // show up as the name if the label did not take precedence.
  list->SetItemIndex(1);
  struct Case {
    const char* what;
    fw::TControl* control;
  } cases[] = {{"edit", edit}, {"list", list}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto* label = AddLabel("計測周波数 = ");
    label->SetFocusControl(c.control);
    EXPECT_EQ(label->FocusControl(), c.control);
    EXPECT_EQ(Name(c.control), "計測周波数 = ");
    EXPECT_EQ(RelatedBy(c.control, QAccessible::Label), fw::WidgetOf(label));
    EXPECT_EQ(RelatedBy(label, QAccessible::Labelled), fw::WidgetOf(c.control));

    label->SetCaption("Frequency = ");  // a translated caption renames the control
    EXPECT_EQ(Name(c.control), "Frequency = ");
  }
}

TEST_F(AccessibilityTest, ANamedListKeepsItsNameAndShowsItsEntryAsValue) {
  auto* list = Add<fw::TComboBox>(10, 10);
  list->SetItems({"COM1", "COM2"});
  list->SetItemIndex(0);
  list->SetAccessibleName("COM番号");
  EXPECT_EQ(list->AccessibleName(), "COM番号");
  QAccessibleInterface* ui = Ui(list);
  EXPECT_EQ(ui->role(), QAccessible::ComboBox);
  EXPECT_EQ(ui->text(QAccessible::Name).toStdString(), "COM番号");
  EXPECT_EQ(ui->text(QAccessible::Value).toStdString(), "COM1");
  // The interface fetched before this change is asked again, so name and value have to be worked
  // out at each call and not stored when the interface is made.
  list->SetItemIndex(1);
  EXPECT_EQ(ui->text(QAccessible::Name).toStdString(), "COM番号");
  EXPECT_EQ(ui->text(QAccessible::Value).toStdString(), "COM2");
  // Screen readers read what a list shows from its text.
  QAccessibleTextInterface* shown = ui->textInterface();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->characterCount(), 4);
  EXPECT_EQ(shown->text(0, shown->characterCount()).toStdString(), "COM2");
  // With no entry chosen the text is empty, so the count drops from the 4 characters of "COM2" to
  // 0, seen through the same text interface.
  list->SetItemIndex(-1);
  EXPECT_EQ(shown->characterCount(), 0);

  // The entries stay reachable below the list.
  auto* combo = static_cast<QComboBox*>(fw::WidgetOf(list));
  // The count is checked first because child(0) is dereferenced next. The single child is the view
  // that holds the entries, and its index must lead back to 0.
  ASSERT_EQ(ui->childCount(), 1);
  EXPECT_EQ(ui->child(0)->object(), combo->view());
  EXPECT_EQ(ui->indexOfChild(ui->child(0)), 0);
}

TEST_F(AccessibilityTest, AnUnnamedListIsNamedByItsEntryAsBefore) {
  auto* list = Add<fw::TComboBox>(10, 10);
  list->SetItems({"100000", "10000.0"});
  list->SetItemIndex(1);
  EXPECT_EQ(Name(list), "10000.0");
}

TEST_F(AccessibilityTest, AListOpensAndClosesThroughItsAction) {
  auto* list = Add<fw::TComboBox>(10, 10);
  list->SetItems({"COM1", "COM2"});
  list->SetAccessibleName("COM番号");
  form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(fw::WidgetOf(form)));
  auto* combo = static_cast<QComboBox*>(fw::WidgetOf(list));
  QAccessibleActionInterface* actions = Ui(list)->actionInterface();
  ASSERT_NE(actions, nullptr);
  ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::showMenuAction()));

  // One action serves both ways: the first call opens the entries and the second closes them. The
  // form has to be on screen by then for the view's visibility to mean anything.
  actions->doAction(QAccessibleActionInterface::showMenuAction());
  EXPECT_TRUE(combo->view()->isVisible());
  // state() returns a snapshot by value, so it is fetched anew after each action.
  EXPECT_TRUE(Ui(list)->state().expanded);
  actions->doAction(QAccessibleActionInterface::showMenuAction());
  EXPECT_FALSE(combo->view()->isVisible());
  EXPECT_FALSE(Ui(list)->state().expanded);
}

}  // namespace
