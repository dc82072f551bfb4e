/*
 * Runs a form as a top-level Qt window that tells the form when it is being closed. Until the
 * window is first shown, outer position and size are worked out from the frame the window manager
 * announced; afterwards, or when none was announced, Qt's own frame geometry is used. The first
 * such query may block while the manager is asked, and its result is kept in the native control.
 */
#include "Form.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include "Application.h"
#include "Native.h"

namespace fw {

namespace {

// The form is still under construction when it is passed in here, so the constructor may only
// store the reference.
class Window : public QWidget {
 public:
  explicit Window(TForm& form)
      : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), form_(form) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->accept();
    // Qt hides the window after this handler returns, so the form is still on screen while Closed
    // runs.
    form_.Closed();
  }

 private:
  TForm& form_;
};

// Qt learns the frame only once the window is on screen. Before that, a frame the manager
// announced is added here; the native window then exists already, and a move places the
// client area, so positions are shifted by the frame's left and top.
const std::optional<TFrameExtents>& FrameBeforeShown(TNativeControl& native) {
  static const std::optional<TFrameExtents> none;
  QWidget* window = native.widget.data();
  // The attribute stays set after a show or hide, so a form that was closed again does not go back
  // to the announced frame.
  if (window->isVisible() || window->testAttribute(Qt::WA_WState_ExplicitShowHide)) return none;
  // Asked once for each form, even if no answer came, because every attempt can block.
  if (!native.frameAsked) {
    native.frameAsked = true;
    native.announcedFrame = AskFrameExtents(*window);
  }
  return native.announcedFrame;
}

}  // namespace

TForm::TForm(TComponent* AOwner)
    : TControl(AOwner, std::make_unique<TNativeControl>(new Window(*this))) {
  // The native control owns the widget, so closing may only hide it.
  WidgetOf(this)->setAttribute(Qt::WA_DeleteOnClose, false);
}

TForm::~TForm() {
  // Controls first, while the window they sit in still exists.
  while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
}

std::string TForm::Caption() const {
  return WidgetOf(this)->windowTitle().toStdString();
}

void TForm::SetCaption(const std::string& text) {
  WidgetOf(this)->setWindowTitle(QString::fromStdString(text));
}

void TForm::SetClientSize(int width, int height) {
  WidgetOf(this)->setFixedSize(width, height);
}
int TForm::ClientWidth() const {
  return WidgetOf(this)->width();
}
int TForm::ClientHeight() const {
  return WidgetOf(this)->height();
}

int TForm::Width() const {
  // With a client width of 400 and borders of 4 on both sides this gives 408.
  if (const auto& frame = FrameBeforeShown(Native()))
    return WidgetOf(this)->width() + frame->left + frame->right;
  return WidgetOf(this)->frameGeometry().width();
}
int TForm::Height() const {
  if (const auto& frame = FrameBeforeShown(Native()))
    return WidgetOf(this)->height() + frame->top + frame->bottom;
  return WidgetOf(this)->frameGeometry().height();
}
int TForm::Left() const {
  if (const auto& frame = FrameBeforeShown(Native()))
    return WidgetOf(this)->geometry().x() - frame->left;
  return WidgetOf(this)->frameGeometry().x();
}
int TForm::Top() const {
  if (const auto& frame = FrameBeforeShown(Native()))
    return WidgetOf(this)->geometry().y() - frame->top;
  return WidgetOf(this)->frameGeometry().y();
}
void TForm::SetLeft(int value) {
  if (const auto& frame = FrameBeforeShown(Native())) {
    // For value 100 and a left border of 4 the client area goes to x = 104, and Left() then gives
    // 100 again. The y passed along is the client's own, so it needs no shift.
    WidgetOf(this)->move(value + frame->left, WidgetOf(this)->geometry().y());
    return;
  }
  // Here move() takes the corner of the frame, so the unchanged coordinate comes from Top() and
  // not from geometry().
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
    // Qt links two widgets at a time, so the pairs must follow the list: for A, B, C first A to B,
    // then B to C.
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
