#pragma once

#include <cstdint>

// What every port back end understands, whatever the system below it.
namespace serialport {

// Line settings as the device understands them.
struct LineSettings {
  std::uint32_t bitsPerSecond = 9600;
  int dataBits = 8;  // 5..8
  int parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
  int stopBits = 0;  // 0 one, 1 one and a half, 2 two
  bool rtsCtsFlow = false;
  bool xonXoff = false;
  bool raiseDtr = true;
  bool raiseRts = true;
  std::uint32_t inQueue = 2048;  // the driver's InBufSize, for flow-control limits
};

enum class WaitResult { Ready, TimedOut, Gone };

// Why a port on a device server would not open; None for every other port.
enum class NetProblem : std::uint8_t {
  None,
  BadName,        // not of the form rfc2217://HOST:PORT or tcp://HOST:PORT
  UnknownHost,    // the name does not resolve
  Refused,        // nothing listens on that port
  Unreachable,    // no route to the host, or no answer within the connect limit
  NoNegotiation,  // accepted, but never agreed to RFC 2217 within its limit
  NoComPort,      // refused the COM-PORT-OPTION outright: no RFC 2217 server
  InUse,          // the server said another client has the port
  Closed,         // the server ended the connection at once
  Malformed,      // a Telnet sequence longer than any RFC 2217 message: connection ended
  Failed,         // any other system error
};

// Modem lines, in the bits of Linux's TIOCMGET; every back end reports them this way.
inline constexpr int kLineCts = 0x020;
inline constexpr int kLineCd = 0x040;
inline constexpr int kLineRing = 0x080;
inline constexpr int kLineDsr = 0x100;
inline constexpr int kLineDtr = 0x002;
inline constexpr int kLineRts = 0x004;

}  // namespace serialport
