#include "Record.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <array>
#include <charconv>
#include <cstdio>

namespace record {

namespace {

constexpr std::array<std::string_view, 5> kOperationNames{"check", "read", "write", "zero", "load"};

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QJsonValue OrNull(const std::optional<std::string>& text) {
  return text ? QJsonValue(Q(*text)) : QJsonValue(QJsonValue::Null);
}

QJsonValue SettingsJson(const std::optional<Settings>& settings) {
  if (!settings) return QJsonValue(QJsonValue::Null);
  return QJsonObject{{"decimal_point", settings->decimalPoint},
                     {"rate_hz", Q(settings->rateHz)},
                     {"full_scale", Q(settings->fullScale)}};
}

// Digits of a fixed width at a position; -1 when any is not a digit.
int Digits(std::string_view text, std::size_t at, std::size_t width) {
  int value = 0;
  const char* first = text.data() + at;
  const auto [end, error] = std::from_chars(first, first + width, value);
  if (error != std::errc() || end != first + width) return -1;
  return value;
}

}  // namespace

std::string_view NameOf(Operation operation) {
  return kOperationNames[static_cast<std::size_t>(operation)];
}

std::optional<Operation> OperationNamed(std::string_view name) {
  for (std::size_t i = 0; i < kOperationNames.size(); ++i) {
    if (kOperationNames[i] == name) return static_cast<Operation>(i);
  }
  return std::nullopt;
}

std::string FormatUtc(TimePoint time) {
  using namespace std::chrono;
  const auto day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss<milliseconds> clock{time - day};
  char text[32];
  std::snprintf(
      text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
      static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
      static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
  return text;
}

// Only the form FormatUtc writes, with or without the milliseconds: the history reads
// many thousands of these, and a general date parser would dominate its time.
std::optional<TimePoint> ParseUtc(std::string_view t) {
  using namespace std::chrono;
  if (t.size() != 24 && t.size() != 20) return std::nullopt;
  if (t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':' ||
      t.back() != 'Z') {
    return std::nullopt;
  }
  const int y = Digits(t, 0, 4), mo = Digits(t, 5, 2), d = Digits(t, 8, 2);
  const int h = Digits(t, 11, 2), mi = Digits(t, 14, 2), s = Digits(t, 17, 2);
  int ms = 0;
  if (t.size() == 24) {
    if (t[19] != '.') return std::nullopt;
    ms = Digits(t, 20, 3);
  }
  if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0 || ms < 0) return std::nullopt;
  const year_month_day date{year{y}, month{static_cast<unsigned>(mo)},
                            day{static_cast<unsigned>(d)}};
  if (!date.ok() || h > 23 || mi > 59 || s > 60) return std::nullopt;
  return TimePoint{sys_days{date}.time_since_epoch() + hours{h} + minutes{mi} + seconds{s} +
                   milliseconds{ms}};
}

TimePoint Now() {
  return std::chrono::floor<std::chrono::milliseconds>(Clock::now());
}

QJsonObject ToJson(const Record& r) {
  QJsonArray commands;
  for (const std::string& command : r.commands) commands.append(Q(command));
  QJsonObject object{
      {"time", Q(FormatUtc(r.time))},
      {"program", Q(r.program)},
      {"version", Q(r.version)},
      {"user", Q(r.user)},
      {"host", Q(r.host)},
      {"operation", Q(NameOf(r.operation))},
      {"result", r.ok ? "ok" : "error"},
      {"message", Q(r.message)},
      {"port", Q(r.port)},
      {"device", Q(r.device)},
      {"by_id", OrNull(r.byId)},
      {"speed", static_cast<qint64>(r.speed)},
      {"identifier", OrNull(r.identifier)},
      {"detail", OrNull(r.detail)},
      {"commands", commands},
      {"reply", OrNull(r.reply)},
      {"duration_ms", static_cast<qint64>(r.durationMs)},
  };
  if (r.operatorName) object.insert("operator", Q(*r.operatorName));
  if (r.reference) object.insert("reference", Q(*r.reference));
  switch (r.operation) {
    case Operation::Read:
      object.insert("settings", SettingsJson(r.settings));
      break;
    case Operation::Write:
      object.insert("settings", SettingsJson(r.settings));
      object.insert("before", SettingsJson(r.before));
      break;
    case Operation::Load:
      object.insert("load", OrNull(r.load));
      object.insert("full_scale", OrNull(r.fullScale));
      break;
    case Operation::Check:
    case Operation::Zero:
      break;
  }
  return object;
}

std::string RecordLine(const Record& record) {
  std::string line = QJsonDocument(ToJson(record)).toJson(QJsonDocument::Compact).toStdString();
  line += '\n';
  return line;
}

}  // namespace record
