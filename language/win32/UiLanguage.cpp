/*
 * Asks Windows for the preferred UI languages, parses the first entry, and falls back to the
 * default UI language when either step fails.
 */
#include "UiLanguage.h"

#include <cwchar>
#include <string>
#include <vector>

namespace language {

std::optional<LANGID> FirstOfLanguageList(std::wstring_view list) {
  const std::wstring first(list.substr(0, list.find(L'\0')));
  // Four hex digits are as much as a 16-bit LANGID holds.
  if (first.empty() || first.size() > 4) return std::nullopt;
  wchar_t* end = nullptr;
  const unsigned long id = std::wcstoul(first.c_str(), &end, 16);
  // The whole entry must convert: "0409" gives 0x0409, "04x9" stops early and is refused.
  if (end != first.c_str() + first.size() || id == 0) return std::nullopt;
  return static_cast<LANGID>(id);
}

LANGID FirstUiLanguage() {
  ULONG count = 0;
  ULONG size = 0;
  // The null buffer makes this call report only the size needed.
  if (::GetUserPreferredUILanguages(MUI_LANGUAGE_ID, &count, nullptr, &size) && size > 0) {
    std::vector<wchar_t> list(size);
    if (::GetUserPreferredUILanguages(MUI_LANGUAGE_ID, &count, list.data(), &size)) {
      if (const auto first = FirstOfLanguageList(std::wstring_view(list.data(), list.size())))
        return *first;
    }
  }
  return ::GetUserDefaultUILanguage();
}

}  // namespace language
