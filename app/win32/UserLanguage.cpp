// English for a user whose Windows speaks it first, from the table built out of the same
// translation file as the Linux program's .qm; every other language keeps the source texts.
#include "UserLanguage.h"

#include <string>

#include "Language.h"
#include "Translate.h"
#include "TranslationTable.h"

namespace app {

bool UseUserLanguage() {
  if (!language::UserWantsEnglish()) return false;
  fw::SetTranslator([table = EnglishTexts()](const char* context, const char* source) {
    const char* english = FindTranslation(table, context, source);
    return std::string(english != nullptr ? english : source);
  });
  return true;
}

}  // namespace app
