// The two routines through which every operation talks to the unit: one command line out,
// a fixed-length reply in, under the command's silence limit.
#include <algorithm>
#include <cstring>

#include "NXR4_Cal_Main.h"
#include "Protocol.h"
#include "SerialDrv.h"

namespace {

// Replies are never longer than this; SendCommand reads into an area of its own.
constexpr std::size_t kReceiveArea = 20;

// Puts CR behind the command text, discards what is queued both ways, sends the line.
bool SendLine(char* command) {
  std::strcat(command, "\r");
  CommPort->FlushBuffers(true, true);
  return CommPort->SendZString(command);
}

// The text into a line buffer, NUL behind it; the table's lines always fit.
void CopyLine(char* buffer, std::string_view text) {
  const std::size_t length = std::min(text.size(), nxr4::kLineBuffer - 3);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

}  // namespace

bool TFormMain::SendQuery(char* command, char* reply, int length, std::uint32_t timeoutMs) {
  if (!SendLine(command)) return false;
  const auto wanted = static_cast<std::uint32_t>(length) + 1;
  if (CommPort->ReadData_inTime(reply, wanted, timeoutMs) != wanted) return false;
  reply[length] = '\0';  // over the terminating byte, which is never examined
  return true;
}

bool TFormMain::SendCommand(char* command, char* expected, std::uint32_t timeoutMs) {
  if (!SendLine(command)) {
    expected[0] = '\0';
    return false;
  }
  const std::size_t length = std::strlen(expected);
  char received[kReceiveArea];
  // An expected text too long for the area can never be matched: read what fits.
  const std::size_t wanted = std::min(length + 1, kReceiveArea);
  const std::uint32_t got =
      CommPort->ReadData_inTime(received, static_cast<std::uint32_t>(wanted), timeoutMs);
  const bool complete = got == length + 1;
  const std::size_t textLength = complete ? length : std::min<std::size_t>(got, length);
  if (complete && std::memcmp(received, expected, length) == 0) return true;
  std::memcpy(expected, received, textLength);
  expected[textLength] = '\0';
  return false;
}

bool TFormMain::Query(const nxr4::Command& command, char* reply) {
  char line[nxr4::kLineBuffer];
  CopyLine(line, command.text);
  return SendQuery(line, reply, command.replyLength, command.limitMs);
}

bool TFormMain::Order(const nxr4::Command& command, char* answer, std::string_view line) {
  char text[nxr4::kLineBuffer];
  CopyLine(text, line.empty() ? command.text : line);
  CopyLine(answer, nxr4::kAccepted);
  return SendCommand(text, answer, command.limitMs);
}
