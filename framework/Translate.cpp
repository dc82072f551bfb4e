/*
 * Keeps one process-wide translator that SetTranslator replaces and Translate consults, falling
 * back to the source text while it is empty.
 */
#include "Translate.h"

#include <utility>

namespace fw {

namespace {
// Built on first use, whatever the order of static initialisation.
TTranslator& Translator() {
  static TTranslator translator;
  return translator;
}
}  // namespace

void SetTranslator(TTranslator translator) {
  Translator() = std::move(translator);
}

std::string Translate(const char* context, const char* source) {
  const TTranslator& translator = Translator();
  return translator ? translator(context, source) : std::string(source);
}

}  // namespace fw
