/*
 * Installs the embedded English texts as a translator, which needs the application object to
 * exist; if loading fails, nothing is installed.
 */
#include "UserLanguage.h"

#include <QCoreApplication>
#include <QTranslator>
#include <memory>

namespace app {

bool UseUserLanguage() {
  if (!language::UserWantsEnglish()) return false;
  auto texts = std::make_unique<QTranslator>();
  if (!texts->load(QString::fromLatin1(kEnglishTexts))) return false;
  texts->setParent(QCoreApplication::instance());  // lives as long as the application
  return QCoreApplication::installTranslator(texts.release());
}

}  // namespace app
