#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

class TSerialDriver;

// The two ways of talking to the unit over a connected driver: a query whose reply is data
// of a known length, and a command whose reply must equal an expected text.
namespace nxr4 {

// Sees every line as it goes out and every reply as it came in, for a trace. Either may be
// left empty.
struct ExchangeWatch {
  // The whole line with its CR; sent is false when the port did not take all of it.
  std::function<void(std::string_view line, bool sent)> line;
  // The bytes that arrived, of wanted, before the port fell silent for limitMs (or not).
  std::function<void(std::string_view bytes, std::uint32_t wanted, std::uint32_t limitMs)> reply;
};

// The command buffer needs room for CR and NUL behind the text.
// SendQuery: the reply buffer needs length + 1 bytes and holds the reply text on success.
bool SendQuery(TSerialDriver& port, char* command, char* reply, int length, std::uint32_t timeoutMs,
               const ExchangeWatch* watch = nullptr);
// On failure the expected-reply buffer holds what the unit sent instead (never longer than
// the expected text).
bool SendCommand(TSerialDriver& port, char* command, char* expected, std::uint32_t timeoutMs,
                 const ExchangeWatch* watch = nullptr);

}  // namespace nxr4
