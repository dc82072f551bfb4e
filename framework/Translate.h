#pragma once

#include <functional>
#include <initializer_list>
#include <string>

// Marks a text for the translation tools where the code cannot call the translation
// itself; the same as Qt's, so that either definition may come first.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

// Gives a class tr(): its texts translated with the class's name as their context, the way
// the translation tools find them.
#define FW_DECLARE_TR_FUNCTIONS(context)      \
 public:                                      \
  static std::string tr(const char* source) { \
    return ::fw::Translate(#context, source); \
  }                                           \
                                              \
 private:

namespace fw {

// How a text written in the code becomes the user's language. A program with translations
// sets it before any text is shown; without one, every text stays as written.
using TTranslator = std::function<std::string(const char* context, const char* source)>;
void SetTranslator(TTranslator translator);

// The source text, translated when a translator is set and knows it.
std::string Translate(const char* context, const char* source);

// %1 to %99 replaced by the arguments at once, as Qt's arg() with several values does, so
// an argument that holds "%2" stays as it is. A number without an argument stays as written.
std::string FormatText(const std::string& text, std::initializer_list<std::string> arguments);

}  // namespace fw
