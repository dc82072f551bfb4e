/*
 * Turns a failed opening of a network port into one message for the user, choosing the wording by
 * the kind of problem and adding the address, the time limits and the words that came with the
 * failure. NetFailureText does the choosing; the two helpers only shape a time and a quotation.
 */
#include "NetFailure.h"

#include <string>

#include "NetAddress.h"
#include "NetPort.h"

namespace ctl {

namespace {

using serialport::NetPort;
using serialport::NetProblem;

// Whole seconds only, the rest is cut off: 2500 ms gives "2 s".
std::string Seconds(std::uint32_t ms) {
  return std::to_string(ms / 1000) + " s";
}

// Brings its own leading space, so that an empty text leaves no gap in the sentence.
std::string Said(const std::string& words) {
  return words.empty() ? std::string() : " (it said \"" + words + "\")";
}

}  // namespace

std::string NetFailureText(const TSerialDriver::TOpenFailure& f) {
  const std::string& url = f.Device;
  // An address that does not parse is shown whole in place of the host, with an empty port.
  const auto address = portmap::NetAddressOf(url);
  const std::string host = address ? address->host : url;
  const std::string port = address ? address->service : "";
  switch (f.Net) {
    case NetProblem::None:
      return {};
    case NetProblem::BadName:
      return "'" + url +
             "' is not a network port (write rfc2217://HOST:PORT or tcp://HOST:PORT, an IPv6 "
             "address in brackets: rfc2217://[::1]:4001)";
    case NetProblem::UnknownHost:
      return "unknown host " + host + " in " + url + " (" + f.NetWords + ")";
    case NetProblem::Refused:
      return url + " refused the connection: nothing listens on port " + port + " of " + host +
             " (is the device server on, and is " + port + " its port for the unit?)";
    case NetProblem::Unreachable:
      return url + " cannot be reached (" + f.NetWords + ", given " + Seconds(NetPort::kConnectMs) +
             "; check the network and the address)";
    case NetProblem::NoNegotiation:
      return url + " took the connection but never agreed to RFC 2217 within " +
             Seconds(NetPort::kNegotiationMs) + " (if the server's port is raw TCP, use tcp://" +
             url.substr(url.find("//") + 2) + ")";
    case NetProblem::NoComPort:
      return url + " refused RFC 2217's COM-PORT-OPTION: the server's port is no RFC 2217 port";
    case NetProblem::InUse:
      return "another client is using " + url + Said(f.NetWords) + " (end that connection)";
    case NetProblem::Closed:
      return url + " closed the connection at once" + Said(f.NetWords);
    case NetProblem::Malformed:
      return url +
             ": the server sent a malformed Telnet sequence (longer than any RFC 2217 "
             "message); the connection was ended";
    case NetProblem::Failed:
      return "cannot connect to " + url + " (" + f.NetWords + ")";
  }
  // Reached only by a value outside the enum, since each case above returns.
  return {};
}

}  // namespace ctl
