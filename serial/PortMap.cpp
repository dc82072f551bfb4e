/*
 * Turns a Windows-style COM device name into its port number by checking the prefix and reading
 * the digits behind it.
 */
#include "PortMap.h"

#include <string_view>

namespace portmap {

std::optional<unsigned> ComNumber(const std::string& portName) {
  static constexpr std::string_view prefix = R"(\\.\COM)";
  if (portName.size() <= prefix.size() || portName.compare(0, prefix.size(), prefix) != 0) {
    return std::nullopt;
  }
  unsigned long n = 0;
  for (std::size_t i = prefix.size(); i < portName.size(); ++i) {
    const char c = portName[i];
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<unsigned>(c - '0');
    // Checked after each digit, so a long digit string cannot overflow n.
    if (n > 65535) return std::nullopt;
  }
  if (n == 0) return std::nullopt;
  return static_cast<unsigned>(n);
}

}  // namespace portmap
