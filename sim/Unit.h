#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace sim {

using Ms = std::chrono::milliseconds;

// What the unit holds; the three display settings change with "CFG".
struct UnitState {
  std::string identifier = "NXR4";
  std::string detail = "S100";
  char decimalPoint = '0';           // '0'..'5'
  char rate = '4';                   // '0'..'9', 'A'
  std::string fullScale = "050000";  // six digits
  Ms calibrationTime{1000};
  unsigned speed = 0;  // bits per second its UART runs at; 0: whatever the tool uses
};

// The USB serial adapter between the unit and the tool.
struct Adapter {
  Ms latency{0};  // a reply waits this long in the adapter before the tool gets it
};

// A reply put in place of the unit's own: to the command `command` (or, when it ends in
// '*', to every command that starts with what comes before), the text `text`; an empty
// text means no answer at all.
struct ReplyOverride {
  std::string command;
  std::string text;
};

// Misbehaviour on request, for tests and training. Any combination may be set.
struct Faults {
  bool silent = false;            // never answers
  bool wrongIdentifier = false;   // "U?" gets kWrongIdentifier
  bool ngCalibration = false;     // "CZ" and "CL" end in "NG"
  bool shortReply = false;        // first character only, then silence
  bool slowReply = false;         // one byte every slowGap
  bool lateReply = false;         // the whole reply lateDelay later
  bool strayBytes = false;        // kStrayBytes strayDelay after each reply, unasked
  bool garbledFullScale = false;  // letters among the digits of the "D?" reply
  bool hangUp = false;            // closes its side in the middle of each reply
  Ms slowGap{150};
  Ms lateDelay{300};
  Ms strayDelay{0};
  Ms downTime{500};  // how long the hung-up line stays away
  std::vector<ReplyOverride> replies;
};

inline constexpr const char* kWrongIdentifier = "NXR5";
inline constexpr const char* kStrayBytes = "#\r";

bool IsRateCode(char c);
bool IsDecimalPointCode(char c);
bool IsDigits(const std::string& s, std::size_t count);

}  // namespace sim
