/*
 * Judges a client's sent bytes by decoding them with ReadTelnet and putting the first fault found
 * into words, or nullopt; faults of the stream as a whole come before those of single commands.
 */
#include "Answers.h"

#include <map>
#include <utility>

#include "TelnetModel.h"

namespace fuzz {

std::optional<std::string> AnswerFault(const std::vector<std::uint8_t>& sent) {
  constexpr std::uint8_t kWILL = 251, kWONT = 252, kDO = 253, kSB = 250, kEcho = 1;
  const TelnetMeaning out = ReadTelnet(sent);
  if (out.cutShort) return "the port sent a Telnet command cut short";
  if (!out.data.empty()) return "the port sent data nobody wrote";
  // Keyed by option and side, so WILL 3 and DO 3 count apart; WILL 3 then WONT 3 passes too, one
  // in each map.
  std::map<std::pair<std::uint8_t, bool>, int> agreed, refused;
  for (const auto& c : out.commands) {
    if (c.verb == kSB) continue;
    if (c.verb == kDO && c.option == kEcho) return "the port asked for echo";
    const bool local = c.verb == kWILL || c.verb == kWONT;
    auto& count = (c.verb == kWILL || c.verb == kDO) ? agreed : refused;
    if (++count[{c.option, local}] > 1)
      return "the port answered option " + std::to_string(c.option) + " twice";
  }
  return std::nullopt;
}

}  // namespace fuzz
