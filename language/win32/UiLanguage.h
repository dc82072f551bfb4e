#pragma once

#include <windows.h>

#include <optional>
#include <string_view>

namespace language {

// The user's first UI language as Windows keeps it: the first of the preferred UI languages,
// else the default one.
LANGID FirstUiLanguage();

// The first language of a list as GetUserPreferredUILanguages gives it with MUI_LANGUAGE_ID:
// hexadecimal language ids ("0409"), each ended by a null character.
std::optional<LANGID> FirstOfLanguageList(std::wstring_view list);

inline bool IsEnglish(LANGID language) {
  return PRIMARYLANGID(language) == LANG_ENGLISH;
}

}  // namespace language
