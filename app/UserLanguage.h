#pragma once

#include "Language.h"

namespace app {

// The window's English texts, built from the translation file and embedded in the program.
inline constexpr const char* kEnglishTexts = ":/i18n/nxr4cal_en.qm";

// The rule is language::EnglishWanted (Language.h), which nxr4ctl shares.
using language::EnglishWanted;

// Gives the running application the English texts when the environment asks for them;
// returns whether it did.
bool UseUserLanguage();

}  // namespace app
