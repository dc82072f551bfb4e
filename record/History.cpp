/*
 * Parses the moment a history starts from, filters records and writes them as a table, CSV or
 * JSON. WriteHistory feeds each scanned entry through Matches straight into a writer, while
 * WriteTable, WriteCsv and WriteJson run the same writers over entries already in memory, so both
 * routes give the same output. CSV and JSON go out record by record; the table holds its rows
 * until Finish, because its column widths depend on all of them. Text is treated for its
 * destination on the way: Shown for a terminal, SpreadsheetText and then CsvField for a
 * spreadsheet, nothing for JSON.
 */
#include "History.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "LocalTime.h"
#include "TerminalText.h"

namespace record {

namespace {

std::string SettingsText(const Settings& s) {
  return "FS " + s.fullScale + ", point " + std::to_string(s.decimalPoint) + ", " + s.rateHz +
         " Hz";
}

// The values a reader of the table looks for, per operation.
std::string KeyValues(const Record& r) {
  std::string text;
  // Puts "; " between parts and drops empty ones, so no separator is left dangling.
  auto add = [&text](const std::string& part) {
    if (part.empty()) return;
    if (!text.empty()) text += "; ";
    text += part;
  };
  switch (r.operation) {
    case Operation::Check:
      if (r.identifier) add(*r.identifier);
      break;
    case Operation::Read:
      if (r.settings) add(SettingsText(*r.settings));
      break;
    case Operation::Write:
      if (r.settings) add(SettingsText(*r.settings));
      if (r.before) add("before: " + SettingsText(*r.before));
      break;
    case Operation::Load:
      if (r.load) add("load " + *r.load);
      if (r.fullScale) add("FS " + *r.fullScale);
      break;
    case Operation::Zero:
      break;
  }
  if (r.operatorName) add("operator " + *r.operatorName);
  if (r.reference) add("reference " + *r.reference);
  if (r.weight) add("weight due " + r.weight->due);
  if (r.asset) add("asset " + *r.asset);
  // A failed operation ends with its message, after whatever values it did record.
  if (!r.ok) add(r.message);
  return text;
}

// None and an empty string both become an empty CSV field.
std::string Or(const std::optional<std::string>& text) {
  return text ? *text : std::string();
}

// A table goes to a terminal: a line break in a reference would split its row, and an
// escape sequence in the file would reach the terminal.
std::string Shown(std::string_view text) {
  return TerminalText(text);
}

void Pad(std::string& line, const std::string& cell, std::size_t width) {
  line += cell;
  // At least two blanks follow each cell: "ok" in a column of width 6 gets 6 + 2 - 2 = 6 of them,
  // 8 characters in all. The min keeps the unsigned subtraction from wrapping when a cell is wider
  // than the width.
  line.append(width + 2 - std::min(width, cell.size()), ' ');
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += ' ';
    text += part;
  }
  return text;
}

}  // namespace

namespace {

// Decimal digits only; -1 otherwise.
int Number(std::string_view digits) {
  // Signs and blanks are refused too, so -1 can only mean "not a number". Callers pass pieces of
  // at most four characters, which keeps value far from overflow.
  if (digits.empty()) return -1;
  int value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// "+09:00", "+0900", "+09", "-05:30": minutes east of UTC.
std::optional<int> OffsetMinutes(std::string_view text) {
  // The caller passes text from the sign on, so it is never empty here.
  const int sign = text[0] == '-' ? -1 : 1;
  text.remove_prefix(1);
  // A shape that none of the branches below knows leaves hours at -1 and is refused by the range
  // check.
  int hours = -1, minutes = 0;
  if (text.size() == 2) {
    hours = Number(text);
  } else if (text.size() == 4) {
    hours = Number(text.substr(0, 2));
    minutes = Number(text.substr(2));
  } else if (text.size() == 5 && text[2] == ':') {
    hours = Number(text.substr(0, 2));
    minutes = Number(text.substr(3));
  }
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) return std::nullopt;
  // The sign covers the minutes as well: "-05:30" is -(5 * 60 + 30) = -330.
  return sign * (hours * 60 + minutes);
}

// "14", "14:30", "14:30:15", "14:30:15.250" (or a comma; any number of digits):
// milliseconds into the day. "24:00" is the end of the day.
std::optional<std::int64_t> DayMilliseconds(std::string_view text) {
  // Two characters are an hour alone; anything longer needs at least "hh:mm". Later length checks
  // refuse what is cut off within the seconds, such as "14:30:1".
  if (text.size() != 2 && (text.size() < 5 || text[2] != ':')) return std::nullopt;
  const int h = Number(text.substr(0, 2));
  int m = 0, s = 0;
  std::int64_t ms = 0;
  if (text.size() > 2) m = Number(text.substr(3, 2));
  if (text.size() > 5) {
    if (text.size() < 8 || text[5] != ':') return std::nullopt;
    s = Number(text.substr(6, 2));
    if (text.size() > 8) {
      const std::string_view fraction = text.substr(9);
      if ((text[8] != '.' && text[8] != ',') || fraction.empty() ||
          fraction.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
      // Rounded to the millisecond, into the next second if need be.
      ms = std::llround(std::stod("0." + std::string(fraction)) * 1000);
    }
  }
  // The negative tests catch the -1 that Number gives for a piece that is not all digits.
  if (h < 0 || m < 0 || s < 0 || m > 59 || s > 59) return std::nullopt;
  // Must come before the test for hours above 23, which would refuse 24. The result, 86400000, is
  // carried into the next date by the callers' arithmetic.
  if (h == 24 && m == 0 && s == 0 && ms == 0) return std::int64_t{24} * 3600 * 1000;
  if (h > 23) return std::nullopt;
  // "14:30:15.250" gives (50400 + 1800 + 15) * 1000 + 250 = 52215250. An ms of 1000, from a
  // fraction such as .9996, simply adds up to the next second.
  return (std::int64_t{h} * 3600 + m * 60 + s) * 1000 + ms;
}

// The moment a local date and time names, by the zone rules in force then; the later one
// when the clocks were set back over it, none when they skipped it. A day that begins in
// such a gap begins when the clocks resume.
std::optional<TimePoint> Local(const std::chrono::year_month_day& date, std::int64_t dayMs) {
  // The local time is held in sys_days only for calendar arithmetic and is no UTC moment yet.
  // Adding the seconds first lets 24:00 on 2025-05-01 become 00:00 on 2025-05-02 before the fields
  // of tm are filled.
  const auto civil = std::chrono::sys_days{date} + std::chrono::seconds{dayMs / 1000};
  const std::chrono::year_month_day day{std::chrono::floor<std::chrono::days>(civil)};
  const std::chrono::hh_mm_ss clock{civil - std::chrono::floor<std::chrono::days>(civil)};
  std::tm wanted{};
  wanted.tm_year = static_cast<int>(day.year()) - 1900;
  wanted.tm_mon = static_cast<int>(static_cast<unsigned>(day.month())) - 1;
  wanted.tm_mday = static_cast<int>(static_cast<unsigned>(day.day()));
  wanted.tm_hour = static_cast<int>(clock.hours().count());
  wanted.tm_min = static_cast<int>(clock.minutes().count());
  wanted.tm_sec = static_cast<int>(clock.seconds().count());
  std::optional<std::time_t> found;
  for (const int dst : {1, 0}) {  // summer time first: standard time, the later, wins
    // A fresh copy for each try, since mktime rewrites the structure it is given.
    std::tm t = wanted;
    t.tm_isdst = dst;
    const std::time_t seconds = std::mktime(&t);
    std::tm back{};
    // mktime moves a time that does not exist, or does not fit the tm_isdst asked for, to another
    // one. Converting the result back and comparing every field tells these apart: a 02:30 that
    // the clocks skipped reads back as another hour and is dropped, while a 02:30 that occurs
    // twice passes both tries and the second overwrites the first.
    if (seconds == -1 || !ToLocal(seconds, back)) continue;
    if (back.tm_year == wanted.tm_year && back.tm_mon == wanted.tm_mon &&
        back.tm_mday == wanted.tm_mday && back.tm_hour == wanted.tm_hour &&
        back.tm_min == wanted.tm_min && back.tm_sec == wanted.tm_sec)
      found = seconds;
  }
  // A bare date and a written 00:00 both arrive with dayMs 0. Any other skipped time stays unfound
  // and is refused.
  if (!found && dayMs == 0) {
    std::tm t = wanted;
    // A negative value leaves it to mktime to decide whether summer time is in force.
    t.tm_isdst = -1;
    found = std::mktime(&t);
  }
  if (!found) return std::nullopt;
  // mktime works in whole seconds, so the milliseconds are put back here.
  return TimePoint{std::chrono::seconds{*found} + std::chrono::milliseconds{dayMs % 1000}};
}

}  // namespace

std::optional<TimePoint> ParseSince(std::string_view text) {
  using namespace std::chrono;
  // The length test comes first because the two index tests need those characters to exist.
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const int y = Number(text.substr(0, 4)), mo = Number(text.substr(5, 2)),
            d = Number(text.substr(8, 2));
  // A -1 must not reach the unsigned conversions below.
  if (y < 0 || mo < 0 || d < 0) return std::nullopt;
  const year_month_day date{year{y}, month{static_cast<unsigned>(mo)},
                            day{static_cast<unsigned>(d)}};
  // Refuses dates the calendar lacks, such as 2025-02-30.
  if (!date.ok()) return std::nullopt;
  if (text.size() == 10) return Local(date, 0);  // the local day's start

  std::string_view rest = text.substr(10);
  // One character after the separator is the least that lets rest.back() below be called.
  if (rest.size() < 2 || (rest[0] != 'T' && rest[0] != 't' && rest[0] != ' ')) return std::nullopt;
  rest.remove_prefix(1);
  std::optional<int> offset;  // minutes east of UTC; none: local time
  if (rest.back() == 'Z' || rest.back() == 'z') {
    offset = 0;
    rest.remove_suffix(1);
  } else if (const std::size_t sign = rest.find_last_of("+-"); sign != std::string_view::npos) {
    // The date with its hyphens is already cut off, so a + or - found here can only begin an
    // offset. A malformed offset refuses the whole text instead of being read as local time.
    offset = OffsetMinutes(rest.substr(sign));
    if (!offset) return std::nullopt;
    rest = rest.substr(0, sign);
  }
  const std::optional<std::int64_t> dayMs = DayMilliseconds(rest);
  if (!dayMs) return std::nullopt;
  if (!offset) return Local(date, *dayMs);
  // An offset east of UTC is ahead of it and so is subtracted: 14:30+09:00 is 870 - 540 = 330
  // minutes into the day, 05:30 UTC. The day may change in either direction.
  return TimePoint{sys_days{date}.time_since_epoch() + milliseconds{*dayMs} - minutes{*offset}};
}

// A filter that is not set lets everything through, and those that are set must all agree. The
// since moment itself is included.
bool Matches(const Record& record, const Filter& filter) {
  if (filter.since && record.time < *filter.since) return false;
  // Compares two optionals, so a record without a detail never matches a unit asked for.
  if (filter.unit && record.detail != filter.unit) return false;
  if (filter.operation && record.operation != *filter.operation) return false;
  return true;
}

// The pointers lead into records.entries: records must outlive the result and its entries must not
// be moved or changed in number meanwhile. File order is kept.
std::vector<const Entry*> Select(const Records& records, const Filter& filter) {
  std::vector<const Entry*> selected;
  selected.reserve(records.entries.size());
  for (const Entry& entry : records.entries) {
    if (Matches(entry.record, filter)) selected.push_back(&entry);
  }
  return selected;
}

std::string LocalTimeText(TimePoint time, bool milliseconds) {
  const auto ms = time.time_since_epoch().count();
  auto seconds = static_cast<std::time_t>(ms / 1000);
  int rest = static_cast<int>(ms % 1000);
  // Division truncates toward zero, so a time before 1970 leaves a negative rest. For -1 ms,
  // seconds is 0 and rest -1; the correction makes them -1 and 999, the same moment with a rest
  // that can be printed.
  if (rest < 0) {
    rest += 1000;
    --seconds;
  }
  std::tm local{};
  ToLocal(seconds, local);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  std::string out = text;
  if (milliseconds) {
    std::snprintf(text, sizeof text, ".%03d", rest);
    out += text;
  }
  return out;
}

namespace {

// The table's columns are as wide as their widest cell: rows are kept until the end.
class TableWriter {
 public:
  TableWriter() {
    // Starting from the headings' lengths keeps a heading aligned when all cells below it are
    // shorter, or when there are no rows.
    for (int i = 0; i < kColumns; ++i) widths_[i] = std::char_traits<char>::length(kHeads[i]);
  }

  void Add(const Record& r) {
    // The cells follow the order of kHeads. They pass through Shown before they are measured, so
    // the widths fit what is printed.
    Row row{{LocalTimeText(r.time), Shown(r.program), std::string(NameOf(r.operation)),
             r.ok ? "ok" : "error", Shown(r.port), r.detail ? Shown(*r.detail) : "-"},
            Shown(KeyValues(r))};
    for (int i = 0; i < kColumns; ++i) widths_[i] = std::max(widths_[i], row.cells[i].size());
    rows_.push_back(std::move(row));
  }

  // Call it once, after the last Add; until then nothing is written.
  void Finish(std::ostream& out) const {
    std::string line;
    for (int i = 0; i < kColumns; ++i) Pad(line, kHeads[i], widths_[i]);
    line += "values\n";
    out << line;
    for (const Row& row : rows_) {
      line.clear();
      for (int i = 0; i < kColumns; ++i) Pad(line, row.cells[i], widths_[i]);
      line += row.values;
      // No blanks at the end of a row without values.
      line.erase(line.find_last_not_of(' ') + 1);
      line += '\n';
      out << line;
    }
  }

 private:
  static constexpr int kColumns = 6;
  static constexpr const char* kHeads[kColumns] = {"time",   "program", "operation",
                                                   "result", "port",    "unit"};
  struct Row {
    std::string cells[kColumns];
    // The last column stands apart from cells: nothing follows it, so it needs no width.
    std::string values;
  };
  std::vector<Row> rows_;
  std::size_t widths_[kColumns];
};

}  // namespace

void WriteTable(std::ostream& out, const std::vector<const Entry*>& entries) {
  TableWriter table;
  for (const Entry* entry : entries) table.Add(entry->record);
  table.Finish(out);
}

// The order here must match the fields array in WriteCsvRow, which is filled by position.
const std::vector<std::string_view>& CsvColumns() {
  static const std::vector<std::string_view> columns{"time",
                                                     "local_time",
                                                     "program",
                                                     "version",
                                                     "user",
                                                     "host",
                                                     "operator",
                                                     "reference",
                                                     "operation",
                                                     "result",
                                                     "message",
                                                     "port",
                                                     "device",
                                                     "by_id",
                                                     "speed",
                                                     "identifier",
                                                     "detail",
                                                     "decimal_point",
                                                     "rate_hz",
                                                     "full_scale",
                                                     "before_decimal_point",
                                                     "before_rate_hz",
                                                     "before_full_scale",
                                                     "load",
                                                     "commands",
                                                     "reply",
                                                     "duration_ms"};
  return columns;
}

std::string CsvField(std::string_view text) {
  // Only a separator, a quote or a line break forces quoting; other text goes out bare.
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    // A quote inside the field is doubled: a"b becomes "a""b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string SpreadsheetText(std::string_view text) {
  if (!text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos)
    return std::string(1, '\'').append(text);
  return std::string(text);
}

namespace {

void WriteCsvHeader(std::ostream& out) {
  std::string line;
  for (const std::string_view column : CsvColumns()) {
    if (!line.empty()) line += ',';
    line += column;
  }
  out << line << "\r\n";
}

// The tool's own numbers ("+050000", "050000", "4.7", "115200"): a spreadsheet reads them
// as numbers, never as formulas.
bool IsNumber(std::string_view text) {
  // One leading sign is allowed, which is why "-5" stays a number in a column where
  // SpreadsheetText alone would put a ' before it.
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view("0") : text.substr(point + 1);
  auto digits = [](std::string_view part) {
    return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  // Digits are needed on both sides of a point: "5." and ".5" fail on the empty part, "1.2.3" on
  // the second point left in the fraction. Empty text fails too and then passes through OwnNumber
  // as an empty field.
  return digits(whole) && digits(fraction);
}

// A column of the tool's own numbers keeps them as they are; anything else in it came
// from elsewhere (a file edited by hand) and is free text.
std::string OwnNumber(std::string_view text) {
  return IsNumber(text) ? std::string(text) : SpreadsheetText(text);
}

void WriteCsvRow(std::ostream& out, const Record& r) {
  const std::optional<Settings>& s = r.settings;
  const std::optional<Settings>& b = r.before;
  const auto text = [](std::string_view t) { return SpreadsheetText(t); };
  // Each field is made harmless to a formula reader first and quoted last, in the loop below, so
  // the added ' lands inside the quotes: =A1,B1 is written as "'=A1,B1".
  const std::string fields[] = {
      text(FormatUtc(r.time)),
      text(LocalTimeText(r.time, true)),
      text(r.program),
      text(r.version),
      text(r.user),
      text(r.host),
      text(Or(r.operatorName)),
      text(Or(r.reference)),
      text(NameOf(r.operation)),
      r.ok ? "ok" : "error",
      text(r.message),
      text(r.port),
      text(r.device),
      text(Or(r.byId)),
      OwnNumber(std::to_string(r.speed)),
      text(Or(r.identifier)),
      text(Or(r.detail)),
      s ? OwnNumber(std::to_string(s->decimalPoint)) : "",
      s ? OwnNumber(s->rateHz) : "",
      OwnNumber(s ? s->fullScale : Or(r.fullScale)),
      b ? OwnNumber(std::to_string(b->decimalPoint)) : "",
      b ? OwnNumber(b->rateHz) : "",
      b ? OwnNumber(b->fullScale) : "",
      OwnNumber(Or(r.load)),
      text(Joined(r.commands)),
      text(Or(r.reply)),
      OwnNumber(std::to_string(r.durationMs)),
  };
  // Checks the number of fields only; a new column must be added to CsvColumns at the same
  // position by hand.
  static_assert(std::size(fields) == 27);
  std::string line;
  for (const std::string& field : fields) {
    // Comparing addresses finds the first field even if its text were empty.
    if (&field != fields) line += ',';
    line += CsvField(field);
  }
  out << line << "\r\n";
}

// "[", the stored lines one to a line with commas between, "]".
class JsonWriter {
 public:
  explicit JsonWriter(std::ostream& out) : out_(out) {}
  void Add(std::string_view text) {
    // The separator is written before an element, so no comma is left after the last one. Two
    // entries give "[", the first, ",", the second and "]".
    out_ << (first_ ? "[\n" : ",\n") << text;
    first_ = false;
  }
  // With nothing added, the opening bracket is still unwritten, so the empty array is written
  // whole.
  void Finish() { out_ << (first_ ? "[]\n" : "\n]\n"); }

 private:
  std::ostream& out_;
  bool first_ = true;
};

}  // namespace

void WriteCsv(std::ostream& out, const std::vector<const Entry*>& entries) {
  WriteCsvHeader(out);
  for (const Entry* entry : entries) WriteCsvRow(out, entry->record);
}

void WriteJson(std::ostream& out, const std::vector<const Entry*>& entries) {
  JsonWriter json(out);
  for (const Entry* entry : entries) json.Add(entry->text);
  json.Finish();
}

// The filter applies to records only: skipped lines are returned whatever it says. The writers
// receive each entry during the scan and keep no pointer to it.
std::vector<Skipped> WriteHistory(const std::filesystem::path& file, const Filter& filter,
                                  Form form, std::ostream& out) {
  std::vector<Skipped> skipped;
  switch (form) {
    case Form::Table: {
      TableWriter table;
      skipped = ScanRecords(file, [&](const Entry& e) {
        if (Matches(e.record, filter)) table.Add(e.record);
      });
      // Has to follow the scan, since only then are the final widths known.
      table.Finish(out);
      break;
    }
    case Form::Csv:
      WriteCsvHeader(out);
      skipped = ScanRecords(file, [&](const Entry& e) {
        if (Matches(e.record, filter)) WriteCsvRow(out, e.record);
      });
      break;
    case Form::Json: {
      JsonWriter json(out);
      skipped = ScanRecords(file, [&](const Entry& e) {
        if (Matches(e.record, filter)) json.Add(e.text);
      });
      json.Finish();
      break;
    }
  }
  return skipped;
}

}  // namespace record
