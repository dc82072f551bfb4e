// Windows names ports, not nodes behind links with owners and modes: nothing to tell.
#include "DeviceAccess.h"

namespace serialport {

std::optional<DeviceAccess> AccessOf(const std::string&) {
  return std::nullopt;
}

std::string LinkTargetOf(const std::string&) {
  return {};
}

}  // namespace serialport
