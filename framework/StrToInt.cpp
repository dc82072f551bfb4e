#include "StrToInt.h"

#include <cstdint>
#include <string>

#include "Exception.h"

namespace fw {

namespace {

[[noreturn]] void Refuse(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' は整数ではありません");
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
