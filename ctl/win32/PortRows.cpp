// The COM ports Windows knows, each once, by number. Nothing is opened: whether a port is
// held shows only when it is (ports --probe).
#include "PortRows.h"

#include <map>

#include "ComPorts.h"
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
  std::vector<PortRow> ordered;
  for (auto& [number, row] : rows) ordered.push_back(std::move(row));
  return ordered;
}

}  // namespace ctl
