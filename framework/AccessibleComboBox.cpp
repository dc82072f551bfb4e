/*
 * Makes Qt's accessibility layer report a combo box's accessible name as its name.
 * UseNamedComboBoxes installs Factory, which Qt then asks for an interface by class name; a null
 * answer leaves the object to other factories or Qt's own.
 */
#include "AccessibleComboBox.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>

namespace fw {

namespace {

// A drop-down list as Qt presents it, except that a set accessible name is its name; the
// current entry stays its value. Lists that may take typed text keep Qt's own.
class NamedComboBox : public QAccessibleWidget {
 public:
  explicit NamedComboBox(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

  int childCount() const override { return 1; }
  // The drop-down list is the one child; indexOfChild must agree with this by giving 0 for the
  // same view.
  QAccessibleInterface* child(int index) const override {
    return index == 0 ? QAccessible::queryAccessibleInterface(Combo()->view()) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child != nullptr && child->object() == Combo()->view() ? 0 : -1;
  }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  QString text(QAccessible::Text t) const override {
    // With the name "Port" and entry "COM3", Name gives "Port" and Value "COM3"; without a name
    // both give "COM3".
    if (t == QAccessible::Name && !Combo()->accessibleName().isEmpty()) {
      return Combo()->accessibleName();
    }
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
    // Both actions toggle the list; other names are ignored.
    if (name != showMenuAction() && name != pressAction()) return;
    if (Combo()->view()->isVisible()) {
      Combo()->hidePopup();
    } else {
      Combo()->showPopup();
    }
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QComboBox* Combo() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
  // Qt also asks with the names of base classes, so subclasses of QComboBox get here too.
  if (className != QLatin1String("QComboBox")) return nullptr;
  auto* combo = qobject_cast<QComboBox*>(object);
  if (combo == nullptr || combo->isEditable()) return nullptr;
  return new NamedComboBox(combo);  // owned by Qt's accessibility cache
}

}  // namespace

void UseNamedComboBoxes() {
  // The static's initialiser runs once, so repeated calls install nothing more.
  static const bool installed = [] {
    QAccessible::installFactory(&Factory);
    return true;
  }();
  (void)installed;
}

}  // namespace fw
