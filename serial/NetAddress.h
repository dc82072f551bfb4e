#pragma once

#include <optional>
#include <string>

namespace portmap {

// A port on a serial device server: rfc2217://HOST:PORT (Telnet with the line settings sent
// to the server) or tcp://HOST:PORT (raw bytes; the server's side is set up there). HOST
// may be a name, an IPv4 address or an IPv6 address in brackets.
struct NetAddress {
  bool rfc2217 = false;
  std::string host;     // without the brackets
  std::string service;  // the port number as written
};

// Whether the name is meant as a network port, well formed or not.
bool IsNetworkName(const std::string& name);
// The parts of a network port name; nothing when it is not one or is malformed.
std::optional<NetAddress> NetAddressOf(const std::string& name);

}  // namespace portmap
