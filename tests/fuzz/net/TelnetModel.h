#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// What a Telnet stream means, read in one pass over all of it, to hold the port's own
// piecewise decoder against: the data, and each negotiation or subnegotiation with where
// it ended in the stream and how much data came before it. Up to the first break of the
// decoder's limits, if any; nothing behind it counts.
namespace fuzz {

struct TelnetCommand {
  std::uint8_t verb = 0;  // WILL, WONT, DO, DONT or SB
  std::uint8_t option = 0;
  std::vector<std::uint8_t> payload;
  std::size_t end = 0;     // stream offset just behind it
  std::size_t dataAt = 0;  // data bytes before it
};

struct TelnetMeaning {
  std::vector<std::uint8_t> data;
  std::vector<std::size_t> dataEnd;  // per data byte: stream offset just behind it
  std::vector<TelnetCommand> commands;
  bool cutShort = false;                   // the stream ends inside a command
  std::optional<std::size_t> malformedAt;  // offset of the byte that broke a limit
};

struct TelnetLimits {
  std::size_t subnegotiation = SIZE_MAX;  // payload bytes, unescaped
  std::size_t negotiationRun = SIZE_MAX;  // negotiations with nothing else between
};

TelnetMeaning ReadTelnet(const std::vector<std::uint8_t>& stream, TelnetLimits limits = {});

}  // namespace fuzz
