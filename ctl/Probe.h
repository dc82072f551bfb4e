#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ctl {

struct ProbeResult {
  enum Outcome { Found, Silent, Busy, NotOpened };
  Outcome outcome = Silent;
  std::uint32_t speed = 0;  // where the unit confirmed
  std::string identifier;   // as the unit sent them
  std::string detail;
  std::string failure;  // why it was busy or did not open; what the unit said otherwise
};

// The connection check at each of the unit's speeds on every device at once, one thread
// and one driver each; results in the order of devices.
std::vector<ProbeResult> ProbeAll(const std::vector<std::string>& devices);

}  // namespace ctl
