#include "Form.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include "Application.h"
#include "Native.h"

namespace fw {

namespace {

class Window : public QWidget {
 public:
  explicit Window(TForm& form)
      : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), form_(form) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->accept();
    form_.Closed();
  }

 private:
  TForm& form_;
};


int TForm::Width() const {
  if (const auto& frame = FrameBeforeShown(Native())) return WidgetOf(this)->width() + frame->left + frame->right;
  return WidgetOf(this)->frameGeometry().width();
}
int TForm::Height() const {
  if (const auto& frame = FrameBeforeShown(Native()))
    return WidgetOf(this)->height() + frame->top + frame->bottom;
  return WidgetOf(this)->frameGeometry().height();
}
int TForm::Left() const {
  if (const auto& frame = FrameBeforeShown(Native())) return WidgetOf(this)->geometry().x() - frame->left;
  return WidgetOf(this)->frameGeometry().x();
}
int TForm::Top() const {
  if (const auto& frame = FrameBeforeShown(Native())) return WidgetOf(this)->geometry().y() - frame->top;
  return WidgetOf(this)->frameGeometry().y();
}
void TForm::SetLeft(int value) {
  if (const auto& frame = FrameBeforeShown(Native())) {
    WidgetOf(this)->move(value + frame->left, WidgetOf(this)->geometry().y());
    return;
  }
  WidgetOf(this)->move(value, Top());
}
void TForm::SetTop(int value) {
  if (const auto& frame = FrameBeforeShown(Native())) {
    WidgetOf(this)->move(WidgetOf(this)->geometry().x(), value + frame->top);
    return;
  }
  WidgetOf(this)->move(Left(), value);
}

void TForm::SetTabOrder(std::initializer_list<TControl*> controls) {
  const TControl* previous = nullptr;
  for (TControl* control : controls) {
    if (previous != nullptr) QWidget::setTabOrder(WidgetOf(previous), WidgetOf(control));
    previous = control;
  }
}

void TForm::Show() {
  WidgetOf(this)->show();
}

void TForm::ShowNormalInFront() {
  WidgetOf(this)->showNormal();
  WidgetOf(this)->raise();
  WidgetOf(this)->activateWindow();
}

void TForm::Close() {
  WidgetOf(this)->close();
}
bool TForm::Visible() const {
  return WidgetOf(this)->isVisible();
}

}  // namespace fw
