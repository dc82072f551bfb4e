#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Store.h"

// The station's settings: the laboratory a certificate names, and how long a unit's load
// calibration holds. settings.json in the config folder:
//   {"laboratory": {"name": "...", "address": "..."}, "interval_days": 365,
//    "units": {"<unit key>": {"interval_days": 180}}}
// Every key may be missing; keys this program does not know are kept when it saves.
namespace standards {

constexpr int kDefaultIntervalDays = 365;
constexpr int kMaxIntervalDays = 3650;

struct Station {
  std::optional<std::string> laboratoryName;
  std::optional<std::string> laboratoryAddress;
  int intervalDays = kDefaultIntervalDays;
  std::map<std::string, int> unitIntervalDays;  // by unit key
};

std::filesystem::path SettingsPath();  // ConfigFolder()/settings.json

// The settings in the file; the defaults when there is no file. Throws FileError when it
// cannot be read or a value is not one it could hold.
Station ReadStation(const std::filesystem::path& file);

// The interval of the unit of that key: its own, else the station's.
int IntervalDays(const Station& station, std::string_view unitKey);

// An interval as typed: whole days, 1 to kMaxIntervalDays; none for anything else.
std::optional<int> IntervalOf(std::string_view text);

// What the setting command may change, by the file's own names.
enum class Key { LaboratoryName, LaboratoryAddress, IntervalDays };
std::optional<Key> KeyNamed(std::string_view name);  // "laboratory.name", "interval_days", ...
std::string_view NameOf(Key key);

// Sets (value) or removes (none) one setting, for the station or, for the interval, one
// unit; the rest of the file stays. Throws FileError; std::invalid_argument with the words
// for a value it cannot hold.
void ChangeStation(const std::filesystem::path& file, Key key,
                   const std::optional<std::string>& unitKey,
                   const std::optional<std::string>& value);

}  // namespace standards
