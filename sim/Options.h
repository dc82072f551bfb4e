#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "Unit.h"

namespace sim {

struct Options {
  unsigned com = 1;
  std::string link;  // one more link to the device; empty: none
  UnitState state;
  Faults faults;
  Adapter adapter;
  std::string trace;     // empty: no trace; "-": standard output
  bool replace = false;  // take over an existing COM<n> entry
  bool help = false;
  bool version = false;
};

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Command-line arguments without the program name. Throws UsageError.
Options ParseOptions(const std::vector<std::string>& args);

// Switches on the named faults ("slow,late" or one name). Throws UsageError.
void SetFaults(Faults& faults, const std::string& names);

std::string HelpText(const std::string& program);

}  // namespace sim
