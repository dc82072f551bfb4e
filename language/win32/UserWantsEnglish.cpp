/*
 * Answers by primary language alone, so every regional variant of English counts.
 */
#include "Language.h"
#include "UiLanguage.h"

namespace language {

bool UserWantsEnglish() {
  return IsEnglish(FirstUiLanguage());
}

}  // namespace language
