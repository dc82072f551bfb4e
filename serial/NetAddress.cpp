#include "NetAddress.h"

#include <string_view>

namespace portmap {

namespace {

constexpr std::string_view kRfc2217 = "rfc2217://";
constexpr std::string_view kTcp = "tcp://";

bool StartsWith(const std::string& text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::string_view(text).substr(0, prefix.size()) == prefix;
}

bool IsPortNumber(std::string_view text) {
  if (text.empty() || text.size() > 5) return false;
  unsigned n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  return n >= 1 && n <= 65535;
}

}  // namespace

bool IsNetworkName(const std::string& name) {
  return StartsWith(name, kRfc2217) || StartsWith(name, kTcp);
}

std::optional<NetAddress> NetAddressOf(const std::string& name) {
  NetAddress a;
  std::string_view rest;
  if (StartsWith(name, kRfc2217)) {
    a.rfc2217 = true;
    rest = std::string_view(name).substr(kRfc2217.size());
  } else if (StartsWith(name, kTcp)) {
    rest = std::string_view(name).substr(kTcp.size());
  } else {
    return std::nullopt;
  }
  // A trailing slash is what a URL often carries; nothing else may follow the port.
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  std::string_view host;
  std::string_view port;
  if (!rest.empty() && rest.front() == '[') {
    const auto close = rest.find(']');
    if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':')
      return std::nullopt;
    host = rest.substr(1, close - 1);
    port = rest.substr(close + 2);
  } else {
    const auto colon = rest.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    // An IPv6 address needs its brackets, or its last group would pass for the port.
    if (host.find(':') != std::string_view::npos) return std::nullopt;
  }
  if (host.empty() || !IsPortNumber(port)) return std::nullopt;
  for (const char c : host) {
    if (c == '/' || c == '@' || c == ' ' || c == '[' || c == ']') return std::nullopt;
    // No host has a control character; a NUL would cut the name the resolver gets short.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return std::nullopt;
  }
  a.host = host;
  a.service = port;
  return a;
}

}  // namespace portmap
