// Windows opens "\\.\COMn" itself: a name is the device as it stands.
#include "PortMap.h"

namespace portmap {

std::string Resolve(const std::string& portName) {
  return portName;
}

}  // namespace portmap
