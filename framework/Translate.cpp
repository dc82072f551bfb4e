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
  const std::string* first = arguments.begin();
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    const std::size_t n = next >= '1' && next <= '9' ? static_cast<std::size_t>(next - '1') : 9;
    if (text[i] == '%' && n < arguments.size()) {
      out += first[n];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace fw
