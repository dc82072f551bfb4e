/*
 * Builds a panel on a QFrame that draws the bevel and never takes keyboard focus.
 */
#include "ExtCtrls.h"

#include <QFrame>

namespace fw {

TPanel::TPanel(TComponent* AOwner) : TControl(AOwner, new QFrame) {
  auto* frame = static_cast<QFrame*>(Widget());
  frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
  frame->setLineWidth(1);
  frame->setFocusPolicy(Qt::NoFocus);
}

}  // namespace fw
