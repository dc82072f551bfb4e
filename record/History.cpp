#include "History.h"

#include <QDateTime>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace record {

namespace {

std::string SettingsText(const Settings& s) {
  return "FS " + s.fullScale + ", point " + std::to_string(s.decimalPoint) + ", " + s.rateHz +
         " Hz";
}

// The values a reader of the table looks for, per operation.
std::string KeyValues(const Record& r) {
  std::string text;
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
  if (!r.ok) add(r.message);
  return text;
}

std::string Or(const std::optional<std::string>& text) {
  return text ? *text : std::string();
}

void Pad(std::string& line, const std::string& cell, std::size_t width) {
  line += cell;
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

std::optional<TimePoint> ParseSince(std::string_view text) {
  std::string normal(text);
  if (normal.size() > 10 && normal[10] == ' ') normal[10] = 'T';
  const QString q = QString::fromStdString(normal);
  QDateTime when = QDateTime::fromString(q, Qt::ISODateWithMs);
  if (!when.isValid()) when = QDateTime::fromString(q, Qt::ISODate);
  if (!when.isValid()) return std::nullopt;
  return TimePoint{std::chrono::milliseconds{when.toMSecsSinceEpoch()}};
}

bool Matches(const Record& record, const Filter& filter) {
  if (filter.since && record.time < *filter.since) return false;
  if (filter.unit && record.detail != filter.unit) return false;
  if (filter.operation && record.operation != *filter.operation) return false;
  return true;
}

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
  if (rest < 0) {
    rest += 1000;
    --seconds;
  }
  std::tm local{};
  ::localtime_r(&seconds, &local);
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
    for (int i = 0; i < kColumns; ++i) widths_[i] = std::char_traits<char>::length(kHeads[i]);
  }

  void Add(const Record& r) {
    Row row{{LocalTimeText(r.time), r.program, std::string(NameOf(r.operation)),
             r.ok ? "ok" : "error", r.port, r.detail ? *r.detail : "-"},
            KeyValues(r)};
    for (int i = 0; i < kColumns; ++i) widths_[i] = std::max(widths_[i], row.cells[i].size());
    rows_.push_back(std::move(row));
  }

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
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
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

void WriteCsvRow(std::ostream& out, const Record& r) {
  const std::optional<Settings>& s = r.settings;
  const std::optional<Settings>& b = r.before;
  const std::string fields[] = {
      FormatUtc(r.time),
      LocalTimeText(r.time, true),
      r.program,
      r.version,
      r.user,
      r.host,
      Or(r.operatorName),
      Or(r.reference),
      std::string(NameOf(r.operation)),
      r.ok ? "ok" : "error",
      r.message,
      r.port,
      r.device,
      Or(r.byId),
      std::to_string(r.speed),
      Or(r.identifier),
      Or(r.detail),
      s ? std::to_string(s->decimalPoint) : "",
      s ? s->rateHz : "",
      s ? s->fullScale : Or(r.fullScale),
      b ? std::to_string(b->decimalPoint) : "",
      b ? b->rateHz : "",
      b ? b->fullScale : "",
      Or(r.load),
      Joined(r.commands),
      Or(r.reply),
      std::to_string(r.durationMs),
  };
  static_assert(std::size(fields) == 27);
  std::string line;
  for (const std::string& field : fields) {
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
    out_ << (first_ ? "[\n" : ",\n") << text;
    first_ = false;
  }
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

std::vector<Skipped> WriteHistory(const std::filesystem::path& file, const Filter& filter,
                                  Form form, std::ostream& out) {
  std::vector<Skipped> skipped;
  switch (form) {
    case Form::Table: {
      TableWriter table;
      skipped = ScanRecords(file, [&](const Entry& e) {
        if (Matches(e.record, filter)) table.Add(e.record);
      });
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
