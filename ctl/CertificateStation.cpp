/*
 * Reads the laboratory's name and address and one unit's calibration interval out of the station's
 * settings.json. ReadStation starts from the defaults and overwrites a fact only when TextAt or
 * DaysAt accepts the value it finds, so a mistyped entry leaves the earlier value standing. Only a
 * file that cannot be read or is not a JSON object sets the warning.
 */
#include "CertificateStation.h"

#include <nlohmann/json.hpp>
#include <system_error>

#include "PathText.h"
#include "SafeSave.h"

namespace ctl {

namespace {

std::optional<std::string> TextAt(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
  return it->get<std::string>();
}

// A whole number of days from 1 to 100 years; anything else is not taken.
std::optional<int> DaysAt(const nlohmann::json& object) {
  const auto it = object.find("interval_days");
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  const auto days = it->get<std::int64_t>();
  // Checked while still 64 bits wide, so the narrowing below cannot change the value.
  if (days < 1 || days > 36525) return std::nullopt;
  return static_cast<int>(days);
}

}  // namespace

StationFacts ReadStation(const std::string& unitKey, std::string& warning) {
  StationFacts facts;
  const auto folder = StationFolder();
  if (!folder) return facts;
  const std::filesystem::path file = *folder / "settings.json";
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return facts;
  std::string text;
  if (auto why = ReadWhole(record::PathText(file), text)) {
    warning = "cannot read " + record::PathText(file) + ": " + *why;
    return facts;
  }
  // With exceptions off, a syntax error gives a discarded value, which is no object and takes the
  // warning below.
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) {
    warning = record::PathText(file) + " is not a JSON object; its settings are not used";
    return facts;
  }
  if (const auto lab = json.find("laboratory"); lab != json.end() && lab->is_object()) {
    facts.laboratory.name = TextAt(*lab, "name");
    facts.laboratory.address = TextAt(*lab, "address");
  }
  // The order is the precedence: with 180 here and 90 under the unit, 90 replaces 180; a unit's 0
  // is not taken and 180 stays.
  if (const auto days = DaysAt(json)) facts.intervalDays = *days;
  if (const auto units = json.find("units"); units != json.end() && units->is_object()) {
    if (const auto unit = units->find(unitKey); unit != units->end() && unit->is_object())
      if (const auto days = DaysAt(*unit)) facts.intervalDays = *days;
  }
  return facts;
}

}  // namespace ctl
