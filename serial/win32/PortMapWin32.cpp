// A COM name with an entry in the user's map goes to that device server; every other name,
// an unmapped COM port included, is the device as it stands.
#include "ComMap.h"
#include "NetAddress.h"
#include "PortMap.h"

namespace portmap {

std::string Resolve(const std::string& portName) {
  const auto com = ComOfName(portName);
  if (!com) return portName;
  const auto entry = EntryOf(*com);
  // A value written by hand that is no URL must not turn one COM port into another.
  return entry && IsNetworkName(*entry) ? *entry : portName;
}

}  // namespace portmap
