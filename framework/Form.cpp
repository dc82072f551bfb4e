/*
 * Wraps a top-level Qt window as a form and ties its life to the form's events. AfterConstruction
 * fires OnCreate, a close request reaches Closed through the nested Window, and BeforeDestruction
 * fires OnDestroy, which must happen before the delete. Outer position and size come from Qt once
 * the window has been shown, and until then from the frame the window manager announces, if it
 * does.
 */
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
  // Closing only hides the window; the form still owns it and can show it again.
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
// Qt learns the frame only once the window is on screen. Before that, a frame the manager
// announced is added here; the native window then exists already, and a move places the
// client area, so positions are shifted by the frame's left and top.
const std::optional<TFrameExtents>& TForm::FrameBeforeShown() const {
  // The function returns a reference, so the empty answer needs an object that outlives the call.
  static const std::optional<TFrameExtents> none;
  // Qt sets this attribute at the first explicit show or hide and keeps it, so a window that was
  // shown and hidden again does not come back to the announced frame.
  if (Widget()->isVisible() || Widget()->testAttribute(Qt::WA_WState_ExplicitShowHide)) return none;
  // Asked once even when no answer came, because asking can hold up the caller for the whole time
  // limit.
  if (!frameAsked_) {
    frameAsked_ = true;
    announcedFrame_ = AskFrameExtents(*Widget());
  }
  return announcedFrame_;
}

int TForm::Width() const {
  if (const auto& frame = FrameBeforeShown()) return Widget()->width() + frame->left + frame->right;
  return Widget()->frameGeometry().width();
}
int TForm::Height() const {
  if (const auto& frame = FrameBeforeShown())
    return Widget()->height() + frame->top + frame->bottom;
  return Widget()->frameGeometry().height();
}
int TForm::Left() const {
  if (const auto& frame = FrameBeforeShown()) return Widget()->geometry().x() - frame->left;
  return Widget()->frameGeometry().x();
}
int TForm::Top() const {
  if (const auto& frame = FrameBeforeShown()) return Widget()->geometry().y() - frame->top;
  return Widget()->frameGeometry().y();
}
void TForm::SetLeft(int value) {
  if (const auto& frame = FrameBeforeShown()) {
    // With a left frame of 4, SetLeft(100) moves the client area to 104, and Left() then gives 104
    // - 4 = 100. The y passed along is the client area's own, so the vertical position stays.
    Widget()->move(value + frame->left, Widget()->geometry().y());
    return;
  }
  // From here on move() places the outer frame, so the other coordinate must be the frame's as
  // well.
  Widget()->move(value, Top());
}
void TForm::SetTop(int value) {
  if (const auto& frame = FrameBeforeShown()) {
    Widget()->move(Widget()->geometry().x(), value + frame->top);
    return;
  }
  Widget()->move(Left(), value);
}

void TForm::SetTabOrder(std::initializer_list<TControl*> controls) {
  const TControl* previous = nullptr;
  for (TControl* control : controls) {
    // Links neighbours: a, b, c become the pairs a-b and b-c.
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
  // Set before the handler runs, so that a second call, even from within the handler, does not
  // fire it again.
  destroyed_ = true;
  Dispatch(OnDestroy);
}

void TForm::Closed() {
  if (Application != nullptr && Application->MainForm() == this) Application->Terminate();
}

}  // namespace fw
