/*
 * Converts a record to its stored form: UTC text for times, names for operations, and one line of
 * JSON for the whole. Writing starts at the line builder, which serialises the JSON object that in
 * turn uses the time and name helpers. The time parser and the name lookup are the inverses that
 * reading relies on, so a change to either format has to be made on both sides.
 */
#include "Record.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace record {

namespace {

// Indexed by the enum's value, so the order must be that of Operation; a new operation needs its
// name at the same place.
constexpr std::array<std::string_view, 5> kOperationNames{"check", "read", "write", "zero", "load"};

using Json = nlohmann::json;

Json OrNull(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json();
}

Json SettingsJson(const std::optional<Settings>& settings) {
  if (!settings) return Json();
  return Json{{"decimal_point", settings->decimalPoint},
              {"rate_hz", settings->rateHz},
              {"full_scale", settings->fullScale}};
}

// Digits of a fixed width at a position; -1 when any is not a digit.
int Digits(std::string_view text, std::size_t at, std::size_t width) {
  int value = 0;
  const char* first = text.data() + at;
  const auto [end, error] = std::from_chars(first, first + width, value);
  // from_chars stops quietly at the first character that does not fit: "1x" gives 1 with end one
  // short of the width, which this test turns into -1.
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
  // floor goes to the earlier day even before 1970, so the clock part is never negative: one
  // millisecond before the epoch is 1969-12-31T23:59:59.999Z.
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
  // 24 characters with milliseconds, 20 without. Checked first, since the fixed positions below
  // are read without further bounds checks.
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
  // ok() refuses dates such as 30 February. A second of 60 is let through for leap seconds, and
  // the sum below carries it over: 23:59:60 becomes 00:00:00 of the next day.
  if (!date.ok() || h > 23 || mi > 59 || s > 60) return std::nullopt;
  return TimePoint{sys_days{date}.time_since_epoch() + hours{h} + minutes{mi} + seconds{s} +
                   milliseconds{ms}};
}

TimePoint Now() {
  // Cut to the milliseconds that the text form holds, so that a time written and parsed again
  // compares equal.
  return std::chrono::floor<std::chrono::milliseconds>(Clock::now());
}

Json ToJson(const Record& r) {
  // These keys are in every line; an optional value that is missing is stored as null. The
  // optional keys added after the object are left out instead.
  Json object{
      {"time", FormatUtc(r.time)},
      {"program", r.program},
      {"version", r.version},
      {"user", r.user},
      {"host", r.host},
      {"operation", std::string(NameOf(r.operation))},
      {"result", r.ok ? "ok" : "error"},
      {"message", r.message},
      {"port", r.port},
      {"device", r.device},
      {"by_id", OrNull(r.byId)},
      {"speed", r.speed},
      {"identifier", OrNull(r.identifier)},
      {"detail", OrNull(r.detail)},
      {"commands", r.commands},
      {"reply", OrNull(r.reply)},
      {"duration_ms", r.durationMs},
  };
  if (r.operatorName) object["operator"] = *r.operatorName;
  if (r.reference) object["reference"] = *r.reference;
  if (r.asset) object["asset"] = *r.asset;
  if (r.weight) {
    object["weight"] = Json{{"id", r.weight->id},
                            {"certificate", r.weight->certificate},
                            {"mass", r.weight->mass},
                            {"due", r.weight->due}};
  }
  if (r.id) object["id"] = *r.id;
  // prev goes in only along with seq. On the first chained line it is null, which a reader of the
  // link can tell from an absent key.
  if (r.seq) {
    object["seq"] = *r.seq;
    object["prev"] = OrNull(r.prev);
  }
  // Each operation has its own keys, present even when their value is null: a write without known
  // earlier settings still has "before": null. There is no default, so a compiler can warn of an
  // operation not handled here.
  switch (r.operation) {
    case Operation::Read:
      object["settings"] = SettingsJson(r.settings);
      break;
    case Operation::Write:
      object["settings"] = SettingsJson(r.settings);
      object["before"] = SettingsJson(r.before);
      break;
    case Operation::Load:
      object["load"] = OrNull(r.load);
      object["full_scale"] = OrNull(r.fullScale);
      break;
    case Operation::Check:
    case Operation::Zero:
      break;
  }
  return object;
}

// The indent of -1 keeps the JSON on one line, and a line feed within a string is escaped, so the
// only raw '\n' is the one added at the end. Readers split the file on it.
std::string RecordLine(const Record& record) {
  // Keys in sorted order; bytes that are no UTF-8 become U+FFFD rather than lose the line.
  std::string line = ToJson(record).dump(-1, ' ', false, Json::error_handler_t::replace);
  line += '\n';
  return line;
}

}  // namespace record
