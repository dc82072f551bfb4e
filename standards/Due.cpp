/*
 * Folds record entries into one UnitDue per unit, then dates and sorts them. ScanDue streams
 * entries from a file and DueOf takes them from memory; both feed Take, which collects into a map
 * by key, and finish in Listed, which adds intervals, due dates and the order. Entries should come
 * in time order, because names are overwritten by whichever entry comes later.
 */
#include "Due.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

namespace standards {

std::optional<std::string> AssetProblem(std::string_view tag) {
  if (tag.empty()) return "the asset tag is empty";
  if (tag.size() > 64) return "the asset tag is longer than 64 bytes";
  for (const char c : tag) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return "the asset tag has a control character";
  }
  try {
    (void)nlohmann::json(std::string(tag)).dump();  // refuses what is no UTF-8
  } catch (const nlohmann::json::type_error&) {
    return "the asset tag is not UTF-8";
  }
  return std::nullopt;
}

// An empty asset tag counts as none and falls back to identifier and detail, both of which must be
// present.
std::optional<std::string> UnitKey(const record::Record& r) {
  if (r.asset && !r.asset->empty()) return *r.asset;
  if (!r.identifier || !r.detail) return std::nullopt;
  return *r.identifier + "/" + *r.detail;
}

Date NextDue(record::TimePoint calibrated, int intervalDays) {
  return AddDays(LocalDate(calibrated), intervalDays);
}

std::optional<Date> NextDue(const record::Record& r, const Station& station) {
  const std::optional<std::string> key = UnitKey(r);
  if (!key) return std::nullopt;
  return NextDue(r.time, IntervalDays(station, *key));
}

namespace {

// Runs of any operation and outcome add the unit and update its names, so a unit with nothing but
// failed runs is still listed. A successful load alone sets the calibration date.
void Take(std::map<std::string, UnitDue>& units, const record::Entry& e) {
  const record::Record& r = e.record;
  const std::optional<std::string> key = UnitKey(r);
  if (!key) return;
  UnitDue& unit = units[*key];
  unit.key = *key;
  if (r.asset) unit.asset = r.asset;
  // The newest names: a unit's identity may be recorded fuller later.
  if (r.identifier) unit.identifier = r.identifier;
  if (r.detail) unit.detail = r.detail;
  // The record is in the order of the runs; the latest success counts.
  if (r.operation == record::Operation::Load && r.ok &&
      (!unit.calibrated || r.time >= *unit.calibrated)) {
    // Equal times pass the test too, so of two successes at the same moment the later entry
    // supplies the line.
    unit.calibrated = r.time;
    unit.line = e.line;
  }
}

// Moves the units out of the map, which is not usable for its contents afterwards.
std::vector<UnitDue> Listed(std::map<std::string, UnitDue>& units, const Station& station,
                            Date today) {
  std::vector<UnitDue> list;
  list.reserve(units.size());
  for (auto& [key, unit] : units) {
    unit.intervalDays = IntervalDays(station, key);
    if (unit.calibrated) {
      unit.due = NextDue(*unit.calibrated, unit.intervalDays);
      unit.daysLeft = DaysBetween(today, *unit.due);
      // The due day itself still counts as in time: due today gives 0 days left, and overdue
      // starts at -1.
      unit.overdue = unit.daysLeft < 0;
    } else {
      unit.overdue = true;
    }
    list.push_back(std::move(unit));
  }
  // The list arrives in key order from the map, and the stable sort keeps that order for ties.
  // Units due 2026-03-01, never and 2026-02-01 come out as never, February, March.
  std::stable_sort(list.begin(), list.end(), [](const UnitDue& a, const UnitDue& b) {
    if (a.due.has_value() != b.due.has_value()) return !a.due.has_value();
    if (a.due && *a.due != *b.due) return *a.due < *b.due;
    return false;  // already by key
  });
  return list;
}

}  // namespace

std::vector<UnitDue> ScanDue(const std::filesystem::path& recordFile, const Station& station,
                             Date today, std::vector<record::Skipped>& skipped) {
  std::map<std::string, UnitDue> units;
  skipped = record::ScanRecords(recordFile, [&](const record::Entry& e) { Take(units, e); });
  return Listed(units, station, today);
}

std::vector<UnitDue> DueOf(const std::vector<record::Entry>& entries, const Station& station,
                           Date today) {
  std::map<std::string, UnitDue> units;
  for (const record::Entry& e : entries) Take(units, e);
  return Listed(units, station, today);
}

}  // namespace standards
