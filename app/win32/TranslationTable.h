#pragma once

#include <span>

// The window's translations as a table built into the program from the translation file,
// for a Windows build that has no Qt to load them with.
namespace app {

struct TranslationEntry {
  const char* context;
  const char* source;
  const char* translation;
};

// The English texts of i18n/nxr4cal_en.ts, sorted by context and source (bytes).
std::span<const TranslationEntry> EnglishTexts();

// The translation of source in context; null when the table has none.
const char* FindTranslation(std::span<const TranslationEntry> table, const char* context,
                            const char* source);

}  // namespace app
