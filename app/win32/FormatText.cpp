/*
 * Scans the text once from left to right and appends to a separate string, so inserted values are
 * never searched for markers.
 */
#include "FormatText.h"

#include <cctype>

namespace app {

std::string FormatText(std::string_view text, std::initializer_list<std::string_view> values) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // The cast matters: UTF-8 bytes may be negative as char, which isdigit does not allow.
    if (text[i] != '%' || i + 1 >= text.size() ||
        !std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
      out += text[i++];
      continue;
    }
    // One or two digits, as Qt reads its markers.
    std::size_t end = i + 2;
    // "%12" is marker 12, not marker 1 before a "2".
    if (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    int number = 0;
    for (std::size_t d = i + 1; d < end; ++d) number = number * 10 + (text[d] - '0');
    if (number >= 1 && static_cast<std::size_t>(number) <= values.size()) {
      out += *(values.begin() + (number - 1));
    } else {
      out.append(text.substr(i, end - i));
    }
    i = end;
  }
  return out;
}

}  // namespace app
