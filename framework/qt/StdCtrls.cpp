#include "StdCtrls.h"

#include "AccessibleComboBox.h"
#include "Native.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <limits>

namespace fw {

namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// A Windows check box has a 13-pixel box and keeps its caption close to it; the layout's
// widths count on that.
class TCheckBoxStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    switch (metric) {
      case PM_IndicatorWidth:
      case PM_IndicatorHeight:
        return 13;
      case PM_CheckBoxLabelSpacing:
        return 2;
      default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
  }
};

// Shared by all check boxes; goes with the application object, after every control.
QStyle* CheckBoxStyle() {
  static QPointer<QStyle> style;
  if (style.isNull()) {
    style = new TCheckBoxStyle;  // owned by the application object
    style->setParent(QCoreApplication::instance());
  }
  return style.data();
}

// Before the first list exists, so that no list is ever presented unnamed.
QComboBox* NewComboBox() {
  UseNamedComboBoxes();
  return new QComboBox;  // owned by the control
}

QPushButton* Of(const TButton* control) {
  return static_cast<QPushButton*>(WidgetOf(control));
}
QLineEdit* Of(const TEdit* control) {
  return static_cast<QLineEdit*>(WidgetOf(control));
}
QComboBox* Of(const TComboBox* control) {
  return static_cast<QComboBox*>(WidgetOf(control));
}
QCheckBox* Of(const TCheckBox* control) {
  return static_cast<QCheckBox*>(WidgetOf(control));
}
QLabel* Of(const TLabel* control) {
  return static_cast<QLabel*>(WidgetOf(control));
}

}  // namespace

TButton::TButton(TComponent* AOwner)
    : TControl(AOwner, std::make_unique<TNativeControl>(new QPushButton)) {
  QPushButton* button = Of(this);
  button->setFocusPolicy(Qt::ClickFocus);
  button->setAutoDefault(false);
  QObject::connect(button, &QPushButton::clicked, [this] { Dispatch(OnClick); });
}

std::string TButton::Caption() const {
  return Of(this)->text().toStdString();
}
void TButton::SetCaption(const std::string& text) {
  Of(this)->setText(Q(text));
}

void TButton::Click() {
  if (OnClick) OnClick(this);
}

TEdit::TEdit(TComponent* AOwner)
    : TControl(AOwner, std::make_unique<TNativeControl>(new QLineEdit)) {
  QLineEdit* edit = Of(this);
  edit->setMaxLength(std::numeric_limits<int>::max());
  // A text wider than the box can still be read whole by pointing at it.
  QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
    const bool fits =
        edit->fontMetrics().horizontalAdvance(text) < edit->contentsRect().width() - 4;
    edit->setToolTip(fits ? QString() : text);
  });
}

std::string TEdit::Text() const {
  return Of(this)->text().toStdString();
}
void TEdit::SetText(const std::string& text) {
  Of(this)->setText(Q(text));
  // A text set by the program is read from its start, as in a Windows edit control; Qt
  // would scroll a long one to its end.
  Of(this)->setCursorPosition(0);
}

TComboBox::TComboBox(TComponent* AOwner)
    : TControl(AOwner, std::make_unique<TNativeControl>(NewComboBox())) {
  QComboBox* combo = Of(this);
  combo->setEditable(false);
}

void TComboBox::SetItems(const std::vector<std::string>& items) {
  Of(this)->clear();
  for (const auto& item : items) Of(this)->addItem(Q(item));
  Of(this)->setCurrentIndex(-1);
}

int TComboBox::ItemCount() const {
  return Of(this)->count();
}
std::string TComboBox::Item(int index) const {
  return Of(this)->itemText(index).toStdString();
}
int TComboBox::ItemIndex() const {
  return Of(this)->currentIndex();
}

void TComboBox::SetItemIndex(int index) {
  Of(this)->setCurrentIndex(index >= 0 && index < Of(this)->count() ? index : -1);
}

std::string TComboBox::Text() const {
  return Of(this)->currentText().toStdString();
}

TCheckBox::TCheckBox(TComponent* AOwner)
    : TControl(AOwner, std::make_unique<TNativeControl>(new QCheckBox)) {
  QCheckBox* box = Of(this);
  box->setTristate(false);
  box->setStyle(CheckBoxStyle());
  // clicked() comes only from the user (mouse or space key), after the toggle.
  QObject::connect(box, &QCheckBox::clicked, [this] { Dispatch(OnClick); });
}

std::string TCheckBox::Caption() const {
  return Of(this)->text().toStdString();
}
void TCheckBox::SetCaption(const std::string& text) {
  Of(this)->setText(Q(text));
}
bool TCheckBox::Checked() const {
  return Of(this)->isChecked();
}

void TCheckBox::SetChecked(bool value) {
  if (Of(this)->isChecked() == value) return;
  Of(this)->setChecked(value);
  if (OnClick) OnClick(this);
}

TLabel::TLabel(TComponent* AOwner)
    : TControl(AOwner, std::make_unique<TNativeControl>(new QLabel)) {
  QLabel* label = Of(this);
  label->setFocusPolicy(Qt::NoFocus);
}

std::string TLabel::Caption() const {
  return Of(this)->text().toStdString();
}

void TLabel::SetCaption(const std::string& text) {
  Of(this)->setText(Q(text));
  Of(this)->adjustSize();
  if (QWidget* buddy = Of(this)->buddy()) buddy->setAccessibleName(Of(this)->text());
}

void TLabel::SetFocusControl(TControl* control) {
  focusControl_ = control;
  Of(this)->setBuddy(control != nullptr ? WidgetOf(control) : nullptr);
  if (control != nullptr) control->SetAccessibleName(Caption());
}

void TLabel::SetPosition(int left, int top) {
  Of(this)->adjustSize();
  Of(this)->move(left, top);
}

}  // namespace fw
