// ports [--probe]: the serial ports this system knows, who holds each, and with --probe
// which of them has an NXR4 unit behind it and at what speed.
#include <algorithm>
#include <map>

#include "Commands.h"
#include "Exit.h"
#include "PortNotices.h"
#include "PortRows.h"
#include "Probe.h"
#include "UnitText.h"

namespace ctl {

namespace {

using Row = PortRow;

// Lists the ports and, with --probe, asks each free device once whether a unit answers. RunPorts
// gathers the distinct devices, probes them together and hangs each result on its rows by pointer;
// each row then becomes both a JSON object and a line of the table. The results must therefore
// outlive the use of the rows. The first unit found also fills the report's top-level keys.
nlohmann::json TextOrNull(const std::string& text) {
  return text.empty() ? nlohmann::json() : nlohmann::json(text);
}

// Passes the length along, so a zero byte in a unit's answer does not cut the text short.
std::string Unit(const std::string& bytes) {
  return UnitText(bytes.data(), bytes.size());
}

// Call it only after probing. Missing and held ports are answered first because they are not
// probed and may have no result; for the rest row.probe is followed without a test.
const char* OutcomeName(const Row& row) {
  if (!row.exists) return "missing";
  if (!row.holder.empty()) return "busy";
  switch (row.probe->outcome) {
    case ProbeResult::Found:
      return "found";
    case ProbeResult::Silent:
      return "no unit";
    case ProbeResult::Busy:
      return "busy";
    case ProbeResult::NotOpened:
      return "not opened";
  }
  return "";
}

// The descriptive keys are present in each object, with null for what is unknown, while "probe"
// appears only when probing was asked for.
nlohmann::json RowObject(const Row& row, bool probed) {
  nlohmann::json o = nlohmann::json::object();
  o["com"] = TextOrNull(row.com);
  o["device"] = row.device;
  o["exists"] = row.exists;
  o["by_id"] = TextOrNull(row.byId);
  o["usb"] = TextOrNull(row.usb);
  o["product"] = TextOrNull(row.product);
  o["holder"] = TextOrNull(row.holder);
  // The pointer is tested first, since a row may have no probe result.
  const bool found = row.probe != nullptr && row.probe->outcome == ProbeResult::Found;
  o["identifier"] = found ? TextOrNull(Unit(row.probe->identifier)) : nlohmann::json();
  o["detail"] = found ? TextOrNull(Unit(row.probe->detail)) : nlohmann::json();
  o["speed"] = found ? nlohmann::json(row.probe->speed) : nlohmann::json();
  if (probed) {
    o["probe"] = OutcomeName(row);
    if (row.probe != nullptr && !found) o["probe_detail"] = TextOrNull(row.probe->failure);
  }
  return o;
}

// Leans on OutcomeName and so needs a probed run as well. "busy" covers both a port with a known
// holder and one that the probe found busy; "missing" and "no unit" are shown unchanged.
std::string ProbeText(const Row& row) {
  const std::string outcome = OutcomeName(row);
  if (outcome == "found")
    return "NXR4 " + Unit(row.probe->detail) + " at " + std::to_string(row.probe->speed);
  if (outcome == "busy") return "busy, left alone";
  if (outcome == "not opened") return "not opened: " + row.probe->failure;
  return outcome;
}

std::string Dash(const std::string& text) {
  return text.empty() ? "-" : text;
}

// Columns as wide as their widest cell.
std::string Table(const std::vector<std::vector<std::string>>& cells) {
  std::vector<std::size_t> width;
  for (const auto& line : cells) {
    // Rows may differ in length: the list of widths grows to the longest and new columns start at
    // 0.
    width.resize(std::max(width.size(), line.size()));
    for (std::size_t i = 0; i < line.size(); ++i) width[i] = std::max(width[i], line[i].size());
  }
  std::string out;
  for (const auto& line : cells) {
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
      text += line[i];
      // Pads to the column's width plus two blanks: in a column 6 wide, a cell of 3 gets 5 blanks.
      // The last cell gets none, so lines have no trailing blanks.
      if (i + 1 < line.size()) text += std::string(width[i] - line[i].size() + 2, ' ');
    }
    out += (out.empty() ? "" : "\n") + text;
  }
  return out;
}

}  // namespace

int RunPorts(const Invocation& inv, Report& report) {
  std::vector<Row> rows = PortRows();

  // Each free device once, however many COM names lead to it.
  std::vector<std::string> devices;
  // Maps a device to its index in devices. The same index is used on results, which relies on
  // ProbeAll answering in the order it was given.
  std::map<std::string, std::size_t> slot;
  if (inv.probe) {
    for (const auto& row : rows) {
      // Two COM names for one device lead to a single probe, whose result both rows share. Missing
      // and held devices are left out.
      if (!row.exists || !row.holder.empty() || slot.count(row.device) != 0) continue;
      slot[row.device] = devices.size();
      devices.push_back(row.device);
    }
  }
  std::vector<ProbeResult> results;
  {
    // The braces end the life of notices once probing is over, before the report is filled.
    // Without --probe the list of devices is empty.
    const PortNotices notices(report);
    results = ProbeAll(devices);
  }
  // Points into results, which must not be resized from here on.
  for (auto& row : rows)
    if (const auto it = slot.find(row.device); it != slot.end()) row.probe = &results[it->second];

  nlohmann::json list = nlohmann::json::array();
  std::vector<std::vector<std::string>> cells{
      {"COM", "DEVICE", "BY-ID", "USB", "PRODUCT", "HELD BY"}};
  if (inv.probe) cells.front().push_back("PROBE");
  const Row* first = nullptr;
  for (const auto& row : rows) {
    list.push_back(RowObject(row, inv.probe));
    cells.push_back({Dash(row.com), row.device + (row.exists ? "" : " (missing)"), Dash(row.byId),
                     Dash(row.usb), Dash(row.product), Dash(row.holder)});
    // Has to go with the extra "PROBE" heading above, or the columns would not match.
    if (inv.probe) cells.back().push_back(ProbeText(row));
    if (first == nullptr && row.probe != nullptr && row.probe->outcome == ProbeResult::Found)
      first = &row;
  }
  // Set before the result is judged, so the list is in the report even when no unit answered.
  report.Set("ports", std::move(list));
  report.Say(Table(cells));

  if (!inv.probe) return kDone;
  // The first unit found answers for the whole run, so that one jq path finds it.
  if (first == nullptr) return report.Fail(kUnitFailed, "no NXR4 unit answered on any free port");
  // Prefers the COM name and falls back to the device path for a port that has none.
  report.Set("port", first->com.empty() ? first->device : first->com);
  report.Set("device", first->device);
  report.Set("speed", first->probe->speed);
  report.Set("identifier", Unit(first->probe->identifier));
  report.Set("detail", Unit(first->probe->detail));
  return kDone;
}

}  // namespace ctl
