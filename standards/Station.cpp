/*
 * Reads and edits the station's settings: the laboratory's name and address, a general calibration
 * interval and intervals for single units. ReadStation checks the JSON and fills a Station, from
 * which IntervalDays picks the interval for a unit. ChangeStation edits the JSON itself, not a
 * Station, so fields this code does not know survive the save.
 */
#include "Station.h"

#include <array>
#include <stdexcept>
#include <utility>

#include "ConfigFolder.h"

namespace standards {

namespace {

using Json = nlohmann::json;

// Both name lookups walk this table. A Key missing here could not be found by KeyNamed and would
// get an empty name from NameOf.
constexpr std::array<std::pair<Key, std::string_view>, 3> kKeys{{
    {Key::LaboratoryName, "laboratory.name"},
    {Key::LaboratoryAddress, "laboratory.address"},
    {Key::IntervalDays, "interval_days"},
}};

// Read as long long first, so that a number too big for int meets the range check before it is
// narrowed. A value written as 365.0 is a floating-point number in JSON terms and is refused.
std::optional<int> IntervalIn(const Json& value) {
  if (!value.is_number_integer()) return std::nullopt;
  const auto days = value.get<long long>();
  if (days < 1 || days > kMaxIntervalDays) return std::nullopt;
  return static_cast<int>(days);
}

std::string IntervalWords() {
  return "whole days from 1 to " + std::to_string(kMaxIntervalDays);
}

// A null counts as absent, not as an error. The key is for the lookup, while where is the full
// name shown in the message.
std::optional<std::string> TextAt(const std::filesystem::path& file, const Json& object,
                                  const char* key, const char* where) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::nullopt;
  if (!found->is_string()) throw FileError(Where(file, std::string(where) + " is not text"));
  return found->get<std::string>();
}

}  // namespace

std::filesystem::path SettingsPath() {
  return ConfigFolder() / "settings.json";
}

Station ReadStation(const std::filesystem::path& file) {
  const Json object = LoadObject(file);
  Station station;
  if (const auto lab = object.find("laboratory"); lab != object.end() && !lab->is_null()) {
    if (!lab->is_object()) throw FileError(Where(file, "\"laboratory\" is not a JSON object"));
    station.laboratoryName = TextAt(file, *lab, "name", "laboratory.name");
    station.laboratoryAddress = TextAt(file, *lab, "address", "laboratory.address");
  }
  // Unlike the laboratory fields, a null interval is an error: a key that is present must hold a
  // valid number.
  if (const auto days = object.find("interval_days"); days != object.end()) {
    const auto interval = IntervalIn(*days);
    if (!interval) throw FileError(Where(file, "interval_days is not " + IntervalWords()));
    station.intervalDays = *interval;
  }
  if (const auto units = object.find("units"); units != object.end()) {
    if (!units->is_object()) throw FileError(Where(file, "\"units\" is not a JSON object"));
    for (const auto& [key, unit] : units->items()) {
      const std::string at = "units.\"" + key + "\"";
      if (!unit.is_object()) throw FileError(Where(file, at + " is not a JSON object"));
      const auto days = unit.find("interval_days");
      // A unit may be listed without an interval; it then gets the general one from IntervalDays.
      if (days == unit.end()) continue;
      const auto interval = IntervalIn(*days);
      if (!interval) throw FileError(Where(file, at + ".interval_days is not " + IntervalWords()));
      station.unitIntervalDays[key] = *interval;
    }
  }
  return station;
}

int IntervalDays(const Station& station, std::string_view unitKey) {
  const auto own = station.unitIntervalDays.find(std::string(unitKey));
  return own != station.unitIntervalDays.end() ? own->second : station.intervalDays;
}

std::optional<int> IntervalOf(std::string_view text) {
  // The length limit comes before the sum, which keeps it at 99999 or less, so it cannot overflow
  // an int. Leading zeros are accepted: "0090" gives 90.
  if (text.empty() || text.size() > 5) return std::nullopt;
  int days = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    days = days * 10 + (c - '0');
  }
  if (days < 1 || days > kMaxIntervalDays) return std::nullopt;
  return days;
}

std::optional<Key> KeyNamed(std::string_view name) {
  for (const auto& [key, text] : kKeys)
    if (text == name) return key;
  return std::nullopt;
}

std::string_view NameOf(Key key) {
  for (const auto& [k, text] : kKeys)
    if (k == key) return text;
  return {};
}

// Sets one setting, or removes it when value is none. The unitKey matters for the interval alone:
// with it the unit's own interval changes, without it the general one. A refused value throws
// before SaveObject, so the file stays as it was.
void ChangeStation(const std::filesystem::path& file, Key key,
                   const std::optional<std::string>& unitKey,
                   const std::optional<std::string>& value) {
  ReadStation(file);  // a file that is not one of ours is not changed
  Json object = LoadObject(file);
  if (key == Key::IntervalDays) {
    std::optional<int> days;
    if (value) {
      days = IntervalOf(*value);
      if (!days)
        throw std::invalid_argument("the interval '" + *value + "' is not " + IntervalWords());
    }
    if (!unitKey) {
      if (days)
        object["interval_days"] = *days;
      else
        object.erase("interval_days");
    } else if (days) {
      // Indexing creates the "units" object and the unit's entry where they do not exist yet.
      object["units"][*unitKey]["interval_days"] = *days;
    } else if (object.contains("units") && object["units"].contains(*unitKey)) {
      object["units"][*unitKey].erase("interval_days");
      // Removing the last field also removes its empty containers: {"units": {"A7":
      // {"interval_days": 90}}} shrinks to {}. A unit with other fields keeps its entry.
      if (object["units"][*unitKey].empty()) object["units"].erase(*unitKey);
      if (object["units"].empty()) object.erase("units");
    }
  } else {
    const char* field = key == Key::LaboratoryName ? "name" : "address";
    if (value) {
      if (value->empty() || value->size() > 500)
        throw std::invalid_argument(std::string(NameOf(key)) + " must be 1 to 500 bytes of text");
      try {
        (void)Json(*value).dump();
      } catch (const Json::type_error&) {
        throw std::invalid_argument(std::string(NameOf(key)) + " is not UTF-8");
      }
      // Works for a missing or null "laboratory" too, since indexing turns null into an object.
      // ReadStation above has already refused other types.
      object["laboratory"][field] = *value;
    } else if (object.contains("laboratory") && object["laboratory"].is_object()) {
      object["laboratory"].erase(field);
    }
  }
  SaveObject(file, object);
}

}  // namespace standards
