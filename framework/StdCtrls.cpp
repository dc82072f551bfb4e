#include "StdCtrls.h"

#include "AccessibleComboBox.h"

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

}  // namespace

TButton::TButton(TComponent* AOwner) : TControl(AOwner, new QPushButton) {
  button_ = static_cast<QPushButton*>(Widget());
  button_->setFocusPolicy(Qt::ClickFocus);
  button_->setAutoDefault(false);
  QObject::connect(button_, &QPushButton::clicked, [this] { Dispatch(OnClick); });
}

std::string TButton::Caption() const {
  return button_->text().toStdString();
}
void TButton::SetCaption(const std::string& text) {
  button_->setText(Q(text));
}

void TButton::Click() {
  if (OnClick) OnClick(this);
}

TEdit::TEdit(TComponent* AOwner) : TControl(AOwner, new QLineEdit) {
  edit_ = static_cast<QLineEdit*>(Widget());
  edit_->setMaxLength(std::numeric_limits<int>::max());
  // A text wider than the box can still be read whole by pointing at it.
  QObject::connect(edit_, &QLineEdit::textChanged, edit_, [edit = edit_](const QString& text) {
    const bool fits =
        edit->fontMetrics().horizontalAdvance(text) < edit->contentsRect().width() - 4;
    edit->setToolTip(fits ? QString() : text);
  });
}

std::string TEdit::Text() const {
  return edit_->text().toStdString();
}
void TEdit::SetText(const std::string& text) {
  edit_->setText(Q(text));
  // A text set by the program is read from its start, as in a Windows edit control; Qt
  // would scroll a long one to its end.
  edit_->setCursorPosition(0);
}

TComboBox::TComboBox(TComponent* AOwner) : TControl(AOwner, NewComboBox()) {
  combo_ = static_cast<QComboBox*>(Widget());
  combo_->setEditable(false);
}

void TComboBox::SetItems(const std::vector<std::string>& items) {
  combo_->clear();
  for (const auto& item : items) combo_->addItem(Q(item));
  combo_->setCurrentIndex(-1);
}

int TComboBox::ItemCount() const {
  return combo_->count();
}
std::string TComboBox::Item(int index) const {
  return combo_->itemText(index).toStdString();
}
int TComboBox::ItemIndex() const {
  return combo_->currentIndex();
}

void TComboBox::SetItemIndex(int index) {
  combo_->setCurrentIndex(index >= 0 && index < combo_->count() ? index : -1);
}

std::string TComboBox::Text() const {
  return combo_->currentText().toStdString();
}

TCheckBox::TCheckBox(TComponent* AOwner) : TControl(AOwner, new QCheckBox) {
  box_ = static_cast<QCheckBox*>(Widget());
  box_->setTristate(false);
  box_->setStyle(CheckBoxStyle());
  // clicked() comes only from the user (mouse or space key), after the toggle.
  QObject::connect(box_, &QCheckBox::clicked, [this] { Dispatch(OnClick); });
}

std::string TCheckBox::Caption() const {
  return box_->text().toStdString();
}
void TCheckBox::SetCaption(const std::string& text) {
  box_->setText(Q(text));
}
bool TCheckBox::Checked() const {
  return box_->isChecked();
}

void TCheckBox::SetChecked(bool value) {
  if (box_->isChecked() == value) return;
  box_->setChecked(value);
  if (OnClick) OnClick(this);
}

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner, new QLabel) {
  label_ = static_cast<QLabel*>(Widget());
  label_->setFocusPolicy(Qt::NoFocus);
}

std::string TLabel::Caption() const {
  return label_->text().toStdString();
}

void TLabel::SetCaption(const std::string& text) {
  label_->setText(Q(text));
  label_->adjustSize();
  if (QWidget* buddy = label_->buddy()) buddy->setAccessibleName(label_->text());
}

void TLabel::SetFocusControl(TControl* control) {
  focusControl_ = control;
  label_->setBuddy(control != nullptr ? control->Widget() : nullptr);
  if (control != nullptr) control->SetAccessibleName(Caption());
}

void TLabel::SetPosition(int left, int top) {
  label_->adjustSize();
  label_->move(left, top);
}

}  // namespace fw
