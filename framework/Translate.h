#pragma once

#include <functional>
#include <string>

// Marks a text for the translation tools where the code cannot call the translation
// itself; the same as Qt's, so that either definition may come first.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

namespace fw {

// How a text written in the code becomes the user's language. A program with translations
// sets it before any text is shown; without one, every text stays as written.
using TTranslator = std::function<std::string(const char* context, const char* source)>;
void SetTranslator(TTranslator translator);

// The source text, translated when a translator is set and knows it.
std::string Translate(const char* context, const char* source);

}  // namespace fw
