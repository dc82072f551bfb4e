// The port URL: what it accepts names one host and port, written back it names the same,
// and no byte of the host could change what the resolver is asked.
#include <string>

#include "NetAddress.h"
#include "Property.h"

namespace {

std::string Formatted(const portmap::NetAddress& a) {
  const bool v6 = a.host.find(':') != std::string::npos;
  return std::string(a.rfc2217 ? "rfc2217://" : "tcp://") + (v6 ? "[" : "") + a.host +
         (v6 ? "]" : "") + ":" + a.service;
}

bool Same(const portmap::NetAddress& a, const portmap::NetAddress& b) {
  return a.rfc2217 == b.rfc2217 && a.host == b.host && a.service == b.service;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  const auto broken = [&](const std::string& what) { fuzz::Broken(what, data, size); };
  const auto address = portmap::NetAddressOf(name);
  if (!address) return 0;
  const portmap::NetAddress& a = *address;

  if (!portmap::IsNetworkName(name)) broken("parsed, yet not taken for a network name");
  if (a.rfc2217 != (name.rfind("rfc2217://", 0) == 0)) broken("the scheme is taken wrongly");
  if (a.host.empty()) broken("an empty host");
  for (const char c : a.host) {
    const auto byte = static_cast<unsigned char>(c);
    // A NUL would cut the name the resolver gets short; a control character would reach
    // the terminal in every message that names the URL.
    if (byte < 0x20 || byte == 0x7F)
      broken("the host holds the control character " + fuzz::Escaped(&byte, 1));
    if (c == '/' || c == '@' || c == ' ' || c == '[' || c == ']')
      broken("the host holds '" + std::string(1, c) + "'");
  }
  if (a.service.empty() || a.service.size() > 5 ||
      a.service.find_first_not_of("0123456789") != std::string::npos)
    broken("the port \"" + fuzz::Escaped(a.service) + "\" is no number");
  const long port = std::stol(a.service);
  if (port < 1 || port > 65535) broken("the port " + a.service + " is outside 1 to 65535");

  // Written back it parses to the same parts, and reads as it was given but for a
  // trailing slash and the brackets of a host that needs none.
  const std::string again = Formatted(a);
  const auto reparsed = portmap::NetAddressOf(again);
  if (!reparsed || !Same(*reparsed, a))
    broken("written back as \"" + fuzz::Escaped(again) + "\", it names something else");
  std::string given = name;
  if (given.back() == '/') given.pop_back();
  const std::string bracketed =
      std::string(a.rfc2217 ? "rfc2217://" : "tcp://") + "[" + a.host + "]:" + a.service;
  if (given != again && given != bracketed)
    broken("written back as \"" + fuzz::Escaped(again) + "\", not as given");
  return 0;
}
