/*
 * Makes bytes printable: printable ASCII is copied, and every other byte, as well as the
 * backslash, becomes \x and two hex digits.
 */
#include "UnitText.h"

#include <cstring>

std::string UnitText(const char* bytes, std::size_t count) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      text += static_cast<char>(byte);
    } else {
      text += "\\x";
      text += kHex[byte >> 4];
      text += kHex[byte & 0x0F];
    }
  }
  return text;
}

std::string UnitText(const char* text) {
  // Stops at the first NUL; bytes behind it need the counted form.
  return UnitText(text, std::strlen(text));
}
