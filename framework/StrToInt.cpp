#include "StrToInt.h"

#include <cstdint>
#include <string>

#include "Exception.h"
#include "Translate.h"

namespace fw {

namespace {

// The text goes in byte for byte, whatever it holds; only the words around it are translated.
[[noreturn]] void Refuse(std::string_view text) {
  std::string report =
      Translate("StrToInt", QT_TRANSLATE_NOOP("StrToInt", "'%1' は整数ではありません"));
  const std::size_t slot = report.find("%1");
  if (slot != std::string::npos) report.replace(slot, 2, text);
  throw EConvertError(report);
}

}  // namespace

int StrToInt(std::string_view text) {
  std::size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  if (pos == text.size()) Refuse(text);

  // Accumulate the magnitude in 64 bits; the bound differs by one between the signs.
  const std::int64_t limit = negative ? std::int64_t{INT32_MAX} + 1 : std::int64_t{INT32_MAX};
  std::int64_t magnitude = 0;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c < '0' || c > '9') Refuse(text);
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > limit) Refuse(text);
  }
  return static_cast<int>(negative ? -magnitude : magnitude);
}

}  // namespace fw
