/*
 * Replaces Qt's accessible object for non-editable combo boxes with one that reports a set
 * accessible name as the name and the current entry as value and text. Installing the factory once
 * is enough: Qt then calls it when an accessible object is first needed for a widget. The object
 * stores no copy of the list's state but reads the combo box at each query.
 */
#include "AccessibleComboBox.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>

namespace fw {

namespace {

// A drop-down list as Qt presents it, except that a set accessible name is its name. The
// current entry, which Qt would make the name, stays its value and is its text, where a
// screen reader looks for what a list shows.
class NamedComboBox : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit NamedComboBox(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    // The cast is needed because the text interface is a second base class with its own address
    // inside the object; a bare this, turned into void*, would point at the wrong base.
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  int childCount() const override { return 1; }
  QAccessibleInterface* child(int index) const override {
    // The list view is the one child, and indexOfChild must agree with this by giving 0 for the
    // view and -1 for anything else.
    return index == 0 ? QAccessible::queryAccessibleInterface(Combo()->view()) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child != nullptr && child->object() == Combo()->view() ? 0 : -1;
  }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && !Combo()->accessibleName().isEmpty()) {
      return Combo()->accessibleName();
    }
    // Reached for the name only when none has been set, so an unlabelled list is still announced
    // by its entry.
    if (t == QAccessible::Name || t == QAccessible::Value) return Combo()->currentText();
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    s.expanded = Combo()->view()->isVisible();
    return s;
  }

  QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
  void doAction(const QString& name) override {
    // Both actions do the same thing: they open a closed list and close an open one.
    if (name != showMenuAction() && name != pressAction()) return;
    if (Combo()->view()->isVisible()) {
      Combo()->hidePopup();
    } else {
      Combo()->showPopup();
    }
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

  // The current entry as read-only text without a caret or selection.
  QString text(int startOffset, int endOffset) const override {
    // The end offset is exclusive: 2 and 5 give the three characters at 2, 3 and 4.
    return Combo()->currentText().mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return static_cast<int>(Combo()->currentText().size()); }
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  int selectionCount() const override { return 0; }
  void selection(int, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
  }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = offset;
    return {};
  }

 private:
  QComboBox* Combo() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
  // Qt asks again with each base class name in turn, so a class derived from QComboBox is also
  // caught here. A null answer leaves the widget to Qt's other factories.
  if (className != QLatin1String("QComboBox")) return nullptr;
  auto* combo = qobject_cast<QComboBox*>(object);
  if (combo == nullptr || combo->isEditable()) return nullptr;
  return new NamedComboBox(combo);  // owned by Qt's accessibility cache
}

}  // namespace

void UseNamedComboBoxes() {
  // The static's initialiser runs once, at the first call, which keeps repeated calls from
  // installing the factory again.
  static const bool installed = [] {
    QAccessible::installFactory(&Factory);
    return true;
  }();
  (void)installed;
}

}  // namespace fw
