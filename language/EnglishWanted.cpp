#include <string_view>

#include "Language.h"

namespace language {

namespace {

// "en", "en_GB", "en_US.UTF-8", "en@euro": the language is what comes before the
// territory, the codeset and the modifier.
bool IsEnglish(std::string_view locale) {
  return locale.substr(0, locale.find_first_of("_.@")) == "en";
}

}  // namespace

bool EnglishWanted(const std::function<const char*(const char*)>& lookup) {
  if (const char* list = lookup("LANGUAGE"); list != nullptr && *list != '\0') {
    const std::string_view languages(list);
    return IsEnglish(languages.substr(0, languages.find(':')));
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const char* value = lookup(name); value != nullptr && *value != '\0') {
      return IsEnglish(value);
    }
  }
  return false;
}

}  // namespace language
