// The COM ports Windows knows and the user's map entries, each once, by number. Nothing is
// opened: whether a port is held, or a device server there, shows only when it is
// (ports --probe).
#include "PortRows.h"

#include <map>

#include "ComMap.h"
#include "ComPorts.h"
#include "NetAddress.h"
#include "UnitLink.h"

namespace ctl {

std::vector<PortRow> PortRows() {
  std::map<unsigned, PortRow> rows;
  // The first place that knows a port gives its facts; SetupAPI knows the most.
  for (const auto& place :
       {comports::InSetupApi(), comports::InDosDevices(), comports::InWinePrefix()}) {
    for (const comports::ComPort& port : place) {
      const unsigned n = ComNumberOf(port.name);
      if (n == 0) continue;  // LPT1, COMx
      PortRow& row = rows[n];
      row.com = "COM" + std::to_string(n);
      row.device = R"(\\.\)" + row.com;
      row.exists = true;
      if (row.product.empty()) row.product = port.product;
      if (row.usb.empty()) row.usb = port.usb;
    }
  }
  // An entry takes the name from a port of this machine, as opening it does.
  for (const portmap::MapEntry& entry : portmap::Entries()) {
    if (!portmap::IsNetworkName(entry.text)) continue;
    PortRow row;
    row.com = "COM" + std::to_string(entry.com);
    row.device = entry.text;
    row.exists = true;
    rows[entry.com] = row;
  }
  std::vector<PortRow> ordered;
  for (auto& [number, row] : rows) ordered.push_back(std::move(row));
  return ordered;
}

}  // namespace ctl
