/*
 * Builds a panel as a QFrame with a raised one-pixel edge that neither Tab nor a click can focus.
 */
#include "ExtCtrls.h"

#include <QFrame>

#include "Native.h"

namespace fw {

TPanel::TPanel(TComponent* AOwner)
    : TControl(AOwner, std::make_unique<TNativeControl>(new QFrame)) {
  auto* frame = static_cast<QFrame*>(WidgetOf(this));
  frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
  frame->setLineWidth(1);
  frame->setFocusPolicy(Qt::NoFocus);
}

}  // namespace fw
