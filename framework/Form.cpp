#include "Form.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include "Application.h"

namespace fw {

class TForm::Window : public QWidget {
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

TForm::TForm(TComponent* AOwner) : TControl(AOwner, new Window(*this)) {
  Widget()->setAttribute(Qt::WA_DeleteOnClose, false);
}

TForm::~TForm() {
  // Controls first, while the window they sit in still exists.
  while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
}

std::string TForm::Caption() const {
  return Widget()->windowTitle().toStdString();
}

void TForm::SetCaption(const std::string& text) {
  Widget()->setWindowTitle(QString::fromStdString(text));
}

void TForm::SetClientSize(int width, int height) {
  Widget()->setFixedSize(width, height);
}
int TForm::ClientWidth() const {
  return Widget()->width();
}
int TForm::ClientHeight() const {
  return Widget()->height();
}
int TForm::Width() const {
  return Widget()->frameGeometry().width();
}
int TForm::Height() const {
  return Widget()->frameGeometry().height();
}
int TForm::Left() const {
  return Widget()->frameGeometry().x();
}
int TForm::Top() const {
  return Widget()->frameGeometry().y();
}
void TForm::SetLeft(int value) {
  Widget()->move(value, Top());
}
void TForm::SetTop(int value) {
  Widget()->move(Left(), value);
}

void TForm::SetTabOrder(std::initializer_list<TControl*> controls) {
  const TControl* previous = nullptr;
  for (TControl* control : controls) {
    if (previous != nullptr) QWidget::setTabOrder(previous->Widget(), control->Widget());
    previous = control;
  }
}

void TForm::Show() {
  Widget()->show();
}

void TForm::ShowNormalInFront() {
  Widget()->showNormal();
  Widget()->raise();
  Widget()->activateWindow();
}

void TForm::Close() {
  Widget()->close();
}
bool TForm::Visible() const {
  return Widget()->isVisible();
}

void TForm::AfterConstruction() {
  if (created_) return;
  created_ = true;
  Dispatch(OnCreate);
}

void TForm::BeforeDestruction() {
  if (destroyed_) return;
  destroyed_ = true;
  Dispatch(OnDestroy);
}

void TForm::Closed() {
  if (Application != nullptr && Application->MainForm() == this) Application->Terminate();
}

}  // namespace fw
