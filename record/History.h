#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "Reader.h"

// What a history command needs: the filters and the three ways of showing the records.
namespace record {

struct Filter {
  std::optional<TimePoint> since;   // records from this moment on
  std::optional<std::string> unit;  // the unit's detail, exactly
  std::optional<Operation> operation;
};

// --since: a date (local midnight) or a local date and time, ISO 8601 ("2025-05-01",
// "2025-05-01T14:30", "2025-05-01 14:30:00"); a time with Z or an offset is taken as such.
std::optional<TimePoint> ParseSince(std::string_view text);

bool Matches(const Record& record, const Filter& filter);
std::vector<const Entry*> Select(const Records& records, const Filter& filter);

enum class Form { Table, Csv, Json };

// The history as a command shows it: the records of the file that the filter lets through,
// in the form asked, on out. Returns the lines that are no record, for warnings. Reads the
// file once and keeps only what the form needs.
std::vector<Skipped> WriteHistory(const std::filesystem::path& file, const Filter& filter,
                                  Form form, std::ostream& out);

// The same three forms for records already read.
// For people: local time, program, operation, result, port, unit and the key values.
void WriteTable(std::ostream& out, const std::vector<const Entry*>& entries);
// For a spreadsheet: one header row, then one row per record, RFC 4180 quoting, CRLF.
// Free text goes through SpreadsheetText; the tool's own numbers stay as they are.
void WriteCsv(std::ostream& out, const std::vector<const Entry*>& entries);
// The records as they are stored, as one JSON array.
void WriteJson(std::ostream& out, const std::vector<const Entry*>& entries);

// The CSV columns, in order; the header row names them.
const std::vector<std::string_view>& CsvColumns();
// A CSV field, quoted when it must be.
std::string CsvField(std::string_view text);
// Free text for a spreadsheet's cell: one that begins with =, +, -, @, a tab or a CR, which
// a spreadsheet would take as a formula, gets a ' in front (OWASP's advice against CSV
// injection); anything else stays as it is.
std::string SpreadsheetText(std::string_view text);
// "2025-05-01 18:30:00", the local time of a record.
std::string LocalTimeText(TimePoint time, bool milliseconds = false);

}  // namespace record
