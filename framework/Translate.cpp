/*
 * Keeps one translator for the whole program and sends source texts through it, or hands them back
 * unchanged while none is set. Filling in numbered markers is a separate step that never consults
 * the translator, so a caller translates the pattern first.
 */
#include "Translate.h"

#include <utility>

namespace fw {

namespace {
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

std::string FormatText(const std::string& text, std::initializer_list<std::string> arguments) {
  const auto digit = [&](std::size_t at) {
    return at < text.size() && text[at] >= '0' && text[at] <= '9';
  };
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '%' || !digit(i + 1)) {
      out += text[i++];
      continue;
    }
    // One or two digits, as Qt reads its markers.
    const std::size_t end = digit(i + 2) ? i + 3 : i + 2;
    // With three arguments "%12" reads as 12, not as %1 and a 2, and is copied unchanged; so is
    // "%0".
    std::size_t number = 0;
    for (std::size_t d = i + 1; d < end; ++d) number = number * 10 + (text[d] - '0');
    if (number >= 1 && number <= arguments.size()) {
      out += arguments.begin()[number - 1];
    } else {
      out.append(text, i, end - i);
    }
    i = end;
  }
  return out;
}

}  // namespace fw
