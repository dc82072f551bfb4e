// The two routines through which every operation talks to the unit: one command line out,
// a fixed-length reply in, under the command's silence limit. The exchange itself is shared
// with nxr4ctl.
#include <algorithm>
#include <cstring>

#include "Exchange.h"
#include "NXR4_Cal_Main.h"
#include "Protocol.h"
#include "SerialDrv.h"

namespace {

// The text into a line buffer, NUL behind it; the table's lines always fit.
void CopyLine(char* buffer, std::string_view text) {
  const std::size_t length = std::min(text.size(), nxr4::kLineBuffer - 3);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

}  // namespace

bool TFormMain::SendQuery(char* command, char* reply, int length, std::uint32_t timeoutMs) {
  return nxr4::SendQuery(*CommPort, command, reply, length, timeoutMs);
}

bool TFormMain::SendCommand(char* command, char* expected, std::uint32_t timeoutMs) {
  return nxr4::SendCommand(*CommPort, command, expected, timeoutMs);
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
