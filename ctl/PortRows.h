#pragma once

#include <string>
#include <vector>

namespace ctl {

struct ProbeResult;

// One line of `ports`: a COM name, the device behind it, and what the system says of it.
struct PortRow {
  std::string com;     // empty for a device no COM name reaches
  std::string device;  // the device; for a map entry that leads nowhere, its target
  bool exists = false;
  std::string byId;     // Linux's stable /dev/serial/by-id name, if there is one
  std::string usb;      // vendor:product in hex, for a USB adapter
  std::string product;  // the adapter's product text, or the name the system shows for it
  std::string holder;   // who has it open, where that can be known
  const ProbeResult* probe = nullptr;
};

// Every port the window could reach and every serial device there is, in the system's order.
std::vector<PortRow> PortRows();

}  // namespace ctl
