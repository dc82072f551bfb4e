#include "Exchange.h"

#include <algorithm>
#include <cstring>

#include "SerialDrv.h"

namespace nxr4 {

namespace {

// Replies are never longer than this; SendCommand reads into an area of its own.
constexpr std::size_t kReceiveArea = 20;

// Puts CR behind the command text, discards what is queued both ways, sends the line.
bool SendLine(TSerialDriver& port, char* command, const ExchangeWatch* watch) {
  std::strcat(command, "\r");
  port.FlushBuffers(true, true);
  const bool sent = port.SendZString(command);
  if (watch != nullptr && watch->line) watch->line(command, sent);
  return sent;
}

std::uint32_t ReadReply(TSerialDriver& port, char* buffer, std::uint32_t wanted,
                        std::uint32_t timeoutMs, const ExchangeWatch* watch) {
  const std::uint32_t got = port.ReadData_inTime(buffer, wanted, timeoutMs);
  if (watch != nullptr && watch->reply) watch->reply({buffer, got}, wanted, timeoutMs);
  return got;
}

}  // namespace

bool SendQuery(TSerialDriver& port, char* command, char* reply, int length, std::uint32_t timeoutMs,
               const ExchangeWatch* watch) {
  if (!SendLine(port, command, watch)) return false;
  const auto wanted = static_cast<std::uint32_t>(length) + 1;
  if (ReadReply(port, reply, wanted, timeoutMs, watch) != wanted) return false;
  reply[length] = '\0';  // over the terminating byte, which is never examined
  return true;
}

bool SendCommand(TSerialDriver& port, char* command, char* expected, std::uint32_t timeoutMs,
                 const ExchangeWatch* watch) {
  if (!SendLine(port, command, watch)) {
    expected[0] = '\0';
    return false;
  }
  const std::size_t length = std::strlen(expected);
  char received[kReceiveArea];
  // An expected text too long for the area can never be matched: read what fits.
  const std::size_t wanted = std::min(length + 1, kReceiveArea);
  const std::uint32_t got =
      ReadReply(port, received, static_cast<std::uint32_t>(wanted), timeoutMs, watch);
  const bool complete = got == length + 1;
  const std::size_t textLength = complete ? length : std::min<std::size_t>(got, length);
  if (complete && std::memcmp(received, expected, length) == 0) return true;
  std::memcpy(expected, received, textLength);
  expected[textLength] = '\0';
  return false;
}

}  // namespace nxr4
