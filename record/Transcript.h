#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Record.h"

namespace nxr4 {
struct Command;
}

// What one operation said to the unit and heard back, gathered from the bytes as they
// pass, and the settings the record takes from it.
namespace record {

struct Exchange {
  std::string command;  // the line as sent, without CR
  std::string reply;    // every byte taken in after it, until the next line
};

class Transcript {
 public:
  // Bytes written to the unit; a CR ends a command line.
  void Sent(std::string_view bytes);
  // Bytes taken in; they belong to the last command line sent (none before the first).
  void Received(std::string_view bytes);

  const std::vector<Exchange>& Exchanges() const { return exchanges_; }
  bool Empty() const { return exchanges_.empty(); }
  // The command lines, escaped for the record.
  std::vector<std::string> Commands() const;
  // The last exchange whose command begins with this prefix (exactly equal when whole).
  const Exchange* Last(std::string_view prefix, bool whole = true) const;

 private:
  std::vector<Exchange> exchanges_;
  std::string pending_;  // a line not yet ended by its CR
};

// The record's form of bytes from the unit: printable ASCII as it came, anything else \xHH.
std::string Escaped(std::string_view bytes);

// The first count bytes of a reply, escaped; none when fewer came.
std::optional<std::string> ReplyText(const Exchange* exchange, std::size_t count);

// The reply to the last such query, as long as the unit's answer is, escaped.
std::optional<std::string> ReplyTo(const Transcript& transcript, const nxr4::Command& query);

// What a record takes from what was said, whichever program made it: the commands and, by
// operation, the settings read or sent and the full scale a load was checked against.
// record.operation and record.ok must already be set.
void AddFromTranscript(Record& record, const Transcript& transcript);

// Settings from the replies to "DP?", "F?" and "D?", when all three hold valid codes.
std::optional<Settings> SettingsFromReplies(const Transcript& transcript);
// Settings from a "CFG" line as sent.
std::optional<Settings> SettingsFromConfigureLine(std::string_view line);

}  // namespace record
