#pragma once

// The commands that talk to a unit, as cases that the Linux nxr4ctl (UnitCommandTest) and
// nxr4ctl.exe under Wine (winctl's CommandsTest) are both run against, each by a runner
// of its own: the options of nxr4-sim, nxr4ctl's arguments, and what must come of them.
#include <nlohmann/json.hpp>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace ctlcases {

using Lines = std::vector<std::string>;

// The connection check's exchanges, which every command opens with.
extern const Lines kCheck;

struct Success {
  const char* name;
  Lines sim;
  Lines ctl;
  // Keys of the --json output beyond the ones every success has; "speed" is 115200
  // unless given.
  std::vector<std::pair<const char*, nlohmann::json>> json;
  Lines sent;  // every command line the unit received, in order
};

struct Failure {
  const char* name;
  Lines sim;
  Lines ctl;
  int status;
  const char* error;  // part of the message
  Lines sent;
};

extern const std::vector<Success> kSuccesses;
// The unit's faults, and the tool's own refusals: a write sends nothing at all, a load no
// more than the connection check and "D?".
extern const std::vector<Failure> kUnitFaults;
extern const std::vector<Failure> kRefusals;

inline void PrintTo(const Success& c, std::ostream* os) {
  *os << c.name;
}
inline void PrintTo(const Failure& c, std::ostream* os) {
  *os << c.name;
}

}  // namespace ctlcases
