// due: when each unit of the record is due for its next load calibration.
#include <iostream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "Central.h"
#include "Commands.h"
#include "Due.h"
#include "Exit.h"
#include "History.h"
#include "PathText.h"
#include "RecordFile.h"
#include "StandardsOutput.h"
#include "TerminalText.h"

namespace ctl {

namespace {

using standards::UnitDue;

// Lists units with their next due date as a table, CSV or JSON. RunDue checks the options and
// reads the station's settings before it touches a record, then gets the units from either the
// local file or the central record. Both ways yield the same vector of UnitDue, from which
// --within selects pointers for one of the three writers. Skipped lines of the local file only
// cause warnings, while a failed read or failed output gives kNotRecorded.
std::string Text(const std::optional<std::string>& text) {
  return text ? *text : std::string();
}

// An absent date becomes empty text, which suits CSV; the table and JSON writers test u->due
// themselves to show a dash or null.
std::string DueText(const UnitDue& u) {
  return u.due ? standards::FormatDate(*u.due) : std::string();
}

// The order decides: a unit without a calibration has no meaningful day count, so it is named
// before overdue and daysLeft are looked at. A unit with 5 days left gets an empty state.
std::string State(const UnitDue& u) {
  if (!u.calibrated) return "NEVER CALIBRATED";
  if (u.overdue) return "OVERDUE";
  return u.daysLeft == 0 ? "due today" : "";
}

// The key, identifier and detail are free text and pass through TerminalText; the other cells are
// produced by the program. The cells must keep the order of the heading row.
void WriteTable(const std::vector<const UnitDue*>& units) {
  std::vector<std::vector<std::string>> rows{{"unit", "identifier", "detail",
                                              "last load calibration", "interval", "due",
                                              "days left", "state"}};
  for (const UnitDue* u : units)
    rows.push_back({record::TerminalText(u->key), record::TerminalText(Text(u->identifier)),
                    record::TerminalText(Text(u->detail)),
                    u->calibrated ? record::LocalTimeText(*u->calibrated) : "-",
                    std::to_string(u->intervalDays) + " d", u->due ? DueText(*u) : "-",
                    u->calibrated ? std::to_string(u->daysLeft) : "-", State(*u)});
  WriteColumns(std::cout, rows);
}

// Rows end in CRLF, the usual CSV line end. The array below must match the heading in order and
// number, as nothing else ties a value to its column.
void WriteCsv(const std::vector<const UnitDue*>& units) {
  std::cout << "unit,asset,identifier,detail,last_calibration,last_calibration_local,line,"
               "interval_days,due,days_left,overdue\r\n";
  for (const UnitDue* u : units) {
    const std::string fields[] = {
        // Free text: an asset tag, or what the unit said, is not to be run as a formula.
        record::SpreadsheetText(u->key),
        record::SpreadsheetText(Text(u->asset)),
        record::SpreadsheetText(Text(u->identifier)),
        record::SpreadsheetText(Text(u->detail)),
        u->calibrated ? record::FormatUtc(*u->calibrated) : "",
        u->calibrated ? record::LocalTimeText(*u->calibrated) : "",
        u->calibrated ? std::to_string(u->line) : "",
        std::to_string(u->intervalDays),
        DueText(*u),
        u->calibrated ? std::to_string(u->daysLeft) : "",
        u->overdue ? "yes" : "no",
    };
    std::string line;
    for (const std::string& field : fields) {
      // Comparing addresses finds the first field, which gets no comma before it. This works only
      // because the loop takes the array's elements by reference.
      if (&field != fields) line += ',';
      // Quoting comes last, after SpreadsheetText has already treated the free text, so that its
      // additions are quoted as well.
      line += record::CsvField(field);
    }
    std::cout << line << "\r\n";
  }
}

// Keeps an absent text (null) apart from an empty one (""), a difference that Text loses.
nlohmann::json OrNull(const std::optional<std::string>& text) {
  return text ? nlohmann::json(*text) : nlohmann::json();
}

void WriteJson(const std::vector<const UnitDue*>& units) {
  std::vector<nlohmann::json> list;
  for (const UnitDue* u : units) {
    // Numbers stay JSON numbers and absent values become null. The explicit nlohmann::json(...)
    // gives both branches of each conditional a common type; a plain int beside nullptr would not
    // compile.
    list.push_back({
        {"unit", u->key},
        {"asset", OrNull(u->asset)},
        {"identifier", OrNull(u->identifier)},
        {"detail", OrNull(u->detail)},
        {"last_calibration",
         u->calibrated ? nlohmann::json(record::FormatUtc(*u->calibrated)) : nullptr},
        {"line", u->calibrated ? nlohmann::json(u->line) : nullptr},
        {"interval_days", u->intervalDays},
        {"due", u->due ? nlohmann::json(DueText(*u)) : nullptr},
        {"days_left", u->calibrated ? nlohmann::json(u->daysLeft) : nullptr},
        {"overdue", u->overdue},
    });
  }
  WriteJsonLines(std::cout, list);
}

}  // namespace

int RunDue(const Invocation& inv) {
  std::optional<int> within;
  if (inv.within) {
    const std::string& text = *inv.within;
    // Five digits at most keep std::stoi within the range of int, and digits alone rule out signs
    // and blanks: "-1", "+7" and "100000" are all refused.
    const bool digits = !text.empty() && text.size() <= 5 &&
                        text.find_first_not_of("0123456789") == std::string::npos;
    if (!digits)
      return Complain(kRefused, "due: --within '" + text + "' is not a number of days, 0 to 99999");
    within = std::stoi(text);
  }
  // Needed for --central too: the due calculation takes this station's settings whichever record
  // the lines come from.
  standards::Station station;
  try {
    station = standards::ReadStation(standards::SettingsPath());
  } catch (const standards::FileError& e) {
    return Complain(kNotRecorded, e.what());
  }
  std::vector<UnitDue> units;
  if (inv.central) {
    // Every station's units, by the lines of all of them.
    try {
      // A missing setting and a failed central read both arrive here as CentralError.
      units = CentralDue(station, standards::Today());
    } catch (const CentralError& e) {
      return Complain(kNotRecorded, e.what());
    }
  } else {
    const std::filesystem::path file = record::RecordPath();
    std::error_code ec;
    // Only a notice: the returned code is dropped and the scan below still runs.
    if (!std::filesystem::exists(file, ec) && !ec)
      Complain(kDone, "nothing recorded yet: " + record::PathText(file) + " does not exist");
    std::vector<record::Skipped> skipped;
    try {
      units = standards::ScanDue(file, station, standards::Today(), skipped);
    } catch (const std::system_error& e) {
      return Complain(kNotRecorded, "cannot read the record " + record::PathText(file) + ": " +
                                        e.code().message());
    }
    for (const record::Skipped& s : skipped) Complain(kDone, record::WarningText(file, s));
  }
  // Holds pointers into units, which must not be changed after this point.
  std::vector<const UnitDue*> shown;
  // Units never calibrated are kept whatever the limit, since they have no day count to compare.
  // With --within 30, a unit with 30 days left is shown and one with 31 is not.
  for (const UnitDue& u : units)
    if (!within || !u.calibrated || u.daysLeft <= *within) shown.push_back(&u);
  // If both formats are asked for, JSON wins.
  if (inv.json)
    WriteJson(shown);
  else if (inv.csv)
    WriteCsv(shown);
  else
    WriteTable(shown);
  // Flushed first so that a failed write shows in the stream's state and reaches the exit code.
  std::cout.flush();
  return std::cout ? kDone : kNotRecorded;
}

}  // namespace ctl
