// COM1 to COM20 of the port map and every serial device the kernel shows.
#include "PortRows.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "NetAddress.h"
#include "PortHolders.h"
#include "PortMap.h"
#include "SerialDevices.h"

namespace ctl {

namespace fs = std::filesystem;

namespace {

constexpr unsigned kWindowPorts = 20;

// Names the programs as "a (PID 1), b (PID 2)". Empty for anything that is not a character device,
// so a device server's URL, which stat does not find, gets no holder.
std::string Holder(const std::string& device) {
  struct stat st {};
  if (::stat(device.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return {};
  const auto holders = serialport::OtherHolders(st.st_rdev);
  std::string text;
  for (const auto& h : holders)
    text += (text.empty() ? "" : ", ") + h.name + " (PID " + std::to_string(h.pid) + ")";
  return text;
}

// The pointer leads into devices and holds only while that vector is left unchanged.
const SerialDevice* Known(const std::vector<SerialDevice>& devices, const std::string& node) {
  for (const auto& d : devices)
    if (SameDevice(d.node, node)) return &d;
  return nullptr;
}

void TakeFacts(PortRow& row, const SerialDevice& d) {
  row.byId = d.byId;
  row.usb = d.usb;
  row.product = d.product;
}

}  // namespace

// The mapped and built-in COM names come first, then the devices none of them reached, and last
// the holders, so that rows from both loops get theirs.
std::vector<PortRow> PortRows() {
  const auto devices = SerialDevices();
  std::vector<PortRow> rows;
  std::error_code ec;
  for (unsigned n = 1; n <= kWindowPorts; ++n) {
    PortRow row;
    row.com = "COM" + std::to_string(n);
    const fs::path entry = portmap::Dir() / row.com;
    // symlink_status does not follow the link, so an entry whose device is unplugged still counts
    // as mapped; exists alone would drop its row.
    const bool mapped = fs::is_symlink(fs::symlink_status(entry, ec)) || fs::exists(entry, ec);
    const std::string target = portmap::Resolve(R"(\\.\)" + row.com);
    if (!mapped && Known(devices, target) == nullptr) continue;  // no UART behind ttyS<n-1>
    if (portmap::IsNetworkName(target)) {
      // Whether a device server is there only an open can tell (ports --probe).
      row.device = target;
      row.exists = true;
      rows.push_back(row);
      continue;
    }
    row.exists = fs::exists(target, ec);
    // canonical follows every link to the node itself. It needs an existing path, so a dangling
    // entry shows what its link says instead.
    row.device =
        row.exists ? fs::canonical(target, ec).string() : fs::read_symlink(entry, ec).string();
    if (const SerialDevice* known = row.exists ? Known(devices, row.device) : nullptr)
      TakeFacts(row, *known);
    rows.push_back(row);
  }
  for (const auto& d : devices) {
    // Rows that do not exist are passed over, and a URL matches no node. A device reached by two
    // COM names keeps both rows and is not added again.
    const bool reached = std::any_of(rows.begin(), rows.end(), [&](const PortRow& r) {
      return r.exists && SameDevice(r.device, d.node);
    });
    if (reached) continue;
    // No COM name leads here, so row.com is left unset.
    PortRow row;
    row.device = d.node;
    row.exists = true;
    TakeFacts(row, d);
    rows.push_back(row);
  }
  for (auto& row : rows)
    if (row.exists) row.holder = Holder(row.device);
  return rows;
}

}  // namespace ctl
