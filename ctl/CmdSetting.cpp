// setting: the station's settings, shown and changed one at a time, so that a value is
// checked before it lands in the file and the rest of the file stays as it was.
#include <iostream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "Commands.h"
#include "Exit.h"
#include "History.h"
#include "PathText.h"
#include "StandardsOutput.h"
#include "Station.h"
#include "TerminalText.h"

namespace ctl {

namespace {

namespace fs = std::filesystem;
using standards::Key;

// Shows or changes the station's settings depending on the operands: none shows everything, a name
// alone shows one value, and a name with a value or with the remove option changes the file.
// RunSetting checks the name and the use of --for before any of the one-key paths run. A value
// that is turned down gives kRefused, a settings file that cannot be used gives kNotRecorded.
std::string OrNone(const std::optional<std::string>& text) {
  return text ? record::TerminalText(*text) : "(not set)";
}

// Both forms are built from one read of the file. JSON shows an unset laboratory text as null,
// where the table says "(not set)".
int Show(const Invocation& inv, const fs::path& file) {
  const standards::Station station = standards::ReadStation(file);
  if (inv.json) {
    // Starts as an object, so a station without intervals of its own for any unit gives {} and not
    // null.
    nlohmann::json units = nlohmann::json::object();
    for (const auto& [key, days] : station.unitIntervalDays) units[key]["interval_days"] = days;
    const nlohmann::json object{
        {"file", record::PathText(file)},
        {"laboratory",
         {{"name", station.laboratoryName ? nlohmann::json(*station.laboratoryName) : nullptr},
          {"address",
           station.laboratoryAddress ? nlohmann::json(*station.laboratoryAddress) : nullptr}}},
        {"interval_days", station.intervalDays},
        {"units", units}};
    std::cout << object.dump() << '\n';
    return kDone;
  }
  std::vector<std::vector<std::string>> rows{
      {"laboratory.name", OrNone(station.laboratoryName)},
      {"laboratory.address", OrNone(station.laboratoryAddress)},
      {"interval_days", std::to_string(station.intervalDays)}};
  // The label repeats the way the setting is typed, so a row can be turned back into a command.
  for (const auto& [key, days] : station.unitIntervalDays)
    rows.push_back({"interval_days --for " + record::TerminalText(key), std::to_string(days)});
  std::cout << "# " << record::PathText(file) << '\n';
  WriteColumns(std::cout, rows);
  return kDone;
}

// Prints the bare value without its name. An unset laboratory text still gives a line, "(not
// set)".
int ShowOne(Key key, const Invocation& inv, const fs::path& file) {
  const standards::Station station = standards::ReadStation(file);
  switch (key) {
    case Key::LaboratoryName:
      std::cout << OrNone(station.laboratoryName) << '\n';
      break;
    case Key::LaboratoryAddress:
      std::cout << OrNone(station.laboratoryAddress) << '\n';
      break;
    case Key::IntervalDays:
      // With --for the lookup goes through standards::IntervalDays for that unit; without it the
      // station's general interval is printed.
      std::cout << (inv.forUnit ? standards::IntervalDays(station, *inv.forUnit)
                                : station.intervalDays)
                << '\n';
      break;
  }
  return kDone;
}

}  // namespace

int RunSetting(const Invocation& inv) {
  const fs::path file = standards::SettingsPath();
  try {
    if (inv.operands.empty()) return Show(inv, file);
    const std::string& name = inv.operands[0];
    const std::optional<Key> key = standards::KeyNamed(name);
    // Must come before the checks below, which read *key.
    if (!key)
      return Complain(kRefused, "setting: '" + name +
                                    "' is not laboratory.name, laboratory.address or "
                                    "interval_days");
    if (inv.forUnit && *key != Key::IntervalDays)
      return Complain(kRefused, "setting: --for goes only with interval_days");
    // An empty name would otherwise reach the file as the key of a unit.
    if (inv.forUnit && inv.forUnit->empty())
      return Complain(kRefused, "setting: --for needs a unit: its asset tag or IDENTIFIER/DETAIL");
    // After this line there are either two or more operands or a removal, which is why operands[1]
    // can be read below without another test.
    if (inv.operands.size() == 1 && !inv.remove) return ShowOne(*key, inv, file);
    // Left empty to mean removal; both ChangeStation and the message below go by that.
    std::optional<std::string> value;
    if (!inv.remove) value = inv.operands[1];
    standards::ChangeStation(file, *key, inv.forUnit, value);
    // The unit name and the value are typed by the user, so they pass through TerminalText before
    // being echoed.
    const std::string what =
        name + (inv.forUnit ? " for " + record::TerminalText(*inv.forUnit) : std::string());
    if (value)
      std::cout << what << " set to " << record::TerminalText(*value) << " in "
                << record::PathText(file) << '\n';
    else
      std::cout << what << " removed from " << record::PathText(file) << '\n';
    return kDone;
  } catch (const std::invalid_argument& e) {
    // Kept apart from FileError because the input is at fault here and not the file, so the exit
    // code differs.
    return Complain(kRefused, std::string("setting: ") + e.what());
  } catch (const standards::FileError& e) {
    return Complain(kNotRecorded, e.what());
  }
}

}  // namespace ctl
