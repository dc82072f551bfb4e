#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// What a Telnet stream means, read in one pass over all of it, to hold the port's own
// piecewise decoder against: the data, and each negotiation or subnegotiation with where
// it ended in the stream and how much data came before it.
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
  bool cutShort = false;  // the stream ends inside a command
};

TelnetMeaning ReadTelnet(const std::vector<std::uint8_t>& stream);

}  // namespace fuzz
