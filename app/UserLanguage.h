#pragma once

#include <functional>

namespace app {

// The window's English texts, built from the translation file and embedded in the program.
inline constexpr const char* kEnglishTexts = ":/i18n/nxr4cal_en.qm";

// Whether the user's first language is English: the first entry of LANGUAGE, else the
// first of LC_ALL, LC_MESSAGES and LANG that is set and not empty. Anything else, and
// nothing at all, keeps the window Japanese. The lookup returns null for an unset variable.
bool EnglishWanted(const std::function<const char*(const char*)>& lookup);

// Gives the running application the English texts when the environment asks for them;
// returns whether it did.
bool UseUserLanguage();

}  // namespace app
