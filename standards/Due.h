#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Date.h"
#include "Reader.h"
#include "Station.h"

// When each unit of the record is due for its next load calibration.
namespace standards {

// How the station knows a unit: its asset tag where a run recorded one, else
// "IDENTIFIER/DETAIL" ("NXR4/S100"); none for a line of a unit that never said who it is.
std::optional<std::string> UnitKey(const record::Record& record);

// Why a text cannot be an asset tag (1 to 64 bytes of UTF-8 without control characters);
// none when it can.
std::optional<std::string> AssetProblem(std::string_view tag);

// The day a load calibration at that moment holds until: its local date plus the interval.
Date NextDue(record::TimePoint calibrated, int intervalDays);
// The same for a record line, with the interval the station gives its unit.
std::optional<Date> NextDue(const record::Record& record, const Station& station);

struct UnitDue {
  std::string key;
  std::optional<std::string> asset;
  std::optional<std::string> identifier;
  std::optional<std::string> detail;
  int intervalDays = kDefaultIntervalDays;
  // The last successful load calibration: when, and its line in the record. None for a
  // unit that has had none: it is due now.
  std::optional<record::TimePoint> calibrated;
  std::size_t line = 0;
  std::optional<Date> due;
  int daysLeft = 0;  // due - today; 0 for a unit never calibrated
  bool overdue = false;
};

// Every unit in the record, the most urgent first (never calibrated, then by due date,
// then by key). Returns the lines that are no record in skipped. Throws std::system_error
// when the record exists but cannot be read.
std::vector<UnitDue> ScanDue(const std::filesystem::path& recordFile, const Station& station,
                             Date today, std::vector<record::Skipped>& skipped);
// The same for records already read (the central record's, of every station), in time
// order.
std::vector<UnitDue> DueOf(const std::vector<record::Entry>& entries, const Station& station,
                           Date today);

}  // namespace standards
