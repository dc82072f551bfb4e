#include "TerminalText.h"

#include <cstdio>

namespace record {

namespace {

void Hex(std::string& out, unsigned char byte) {
  char escaped[5];
  std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
  out += escaped;
}

// The length of the well-formed UTF-8 sequence at the start of text, with its code point;
// 0 when it is none (a stray continuation byte, an overlong form, a surrogate, past U+10FFFF
// or cut short).
std::size_t Sequence(std::string_view text, char32_t& point) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1F;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0F;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07;
    least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    point = (point << 6) | (next & 0x3F);
  }
  if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
  return length;
}

bool TurnsText(char32_t point) {
  return (point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069);
}

}  // namespace

std::string TerminalText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text[0]);
    if (byte < 0x80) {
      if (byte < 0x20 || byte == 0x7F)
        Hex(shown, byte);
      else
        shown += static_cast<char>(byte);
      text.remove_prefix(1);
      continue;
    }
    char32_t point = 0;
    const std::size_t length = Sequence(text, point);
    if (length == 0) {
      Hex(shown, byte);
      text.remove_prefix(1);
      continue;
    }
    if (point < 0xA0) {  // C1: a terminal may take U+009B as the start of a sequence
      char escaped[7];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(point));
      shown += escaped;
    } else if (TurnsText(point)) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(point));
      shown += escaped;
    } else {
      shown.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return shown;
}

}  // namespace record
