/*
 * Reports a failed check on stderr with its input escaped, then aborts the process.
 */
#include "Property.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

std::string Escaped(const std::uint8_t* data, std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    // The backslash itself becomes \x5C, so that the input's own text \x00 cannot pass for a NUL
    // byte.
    if (data[i] >= 0x20 && data[i] < 0x7F && data[i] != '\\') {
      text.push_back(static_cast<char>(data[i]));
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", data[i]);
      text += hex;
    }
  }
  return text;
}

void Broken(const std::string& what, const std::uint8_t* data, std::size_t size) {
  std::fprintf(stderr, "property broken: %s\n  input (%zu bytes): \"%s\"\n", what.c_str(), size,
               Escaped(data, size).c_str());
  std::abort();
}

}  // namespace fuzz
