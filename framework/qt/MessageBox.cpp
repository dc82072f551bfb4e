/*
 * Shows an application-modal box with a single OK button and blocks until it is closed, so the
 * result is IDOK however that happens.
 */
#include "MessageBox.h"

#include <QMessageBox>

#include "Form.h"
#include "Native.h"

namespace fw {

int MessageBox(TForm* owner, const std::string& text, const std::string& caption, unsigned type) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // Only bits 4 to 7 choose the icon; other flags have no effect here.
  switch (type & 0xF0u) {
    case MB_ICONERROR:
      icon = QMessageBox::Critical;
      break;
    case MB_ICONWARNING:
      icon = QMessageBox::Warning;
      break;
    case MB_ICONINFORMATION:
      icon = QMessageBox::Information;
      break;
    default:
      break;
  }
  QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text),
                  QMessageBox::Ok, owner != nullptr ? WidgetOf(owner) : nullptr);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
  return IDOK;
}

}  // namespace fw
