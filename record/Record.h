#pragma once

#include <chrono>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One line of the calibration record: what was done to which unit, when, by whom, with
// what result. Both programs build it the same way, so the history reads them alike.
namespace record {

using Clock = std::chrono::system_clock;
using TimePoint = std::chrono::time_point<Clock, std::chrono::milliseconds>;

enum class Operation { Check, Read, Write, Zero, Load };
std::string_view NameOf(Operation operation);
std::optional<Operation> OperationNamed(std::string_view name);

// The unit's three display settings as the record keeps them.
struct Settings {
  int decimalPoint = 0;   // digits behind the point, 0-5
  std::string rateHz;     // "4.7" ... "960"
  std::string fullScale;  // six characters, as the unit holds them
  friend bool operator==(const Settings&, const Settings&) = default;
};

// A test weight of the station's register, as it stood when a load calibration used it.
struct Weight {
  std::string id;
  std::string certificate;
  std::string mass;  // as registered: "20 kg"
  std::string due;   // YYYY-MM-DD
  friend bool operator==(const Weight&, const Weight&) = default;
};

struct Record {
  TimePoint time{};  // when the operation began
  std::string program;
  std::string version;
  std::string user;
  std::string host;
  std::optional<std::string> operatorName;  // nxr4ctl --operator
  std::optional<std::string> reference;     // nxr4ctl --reference: the test weight's certificate
  std::optional<std::string> asset;         // nxr4ctl --asset: the unit's asset tag
  std::optional<Weight> weight;             // load: the registered weight --reference named
  Operation operation = Operation::Check;
  bool ok = false;
  std::string message;
  std::string port;  // "COM5"
  std::string device;
  std::optional<std::string> byId;
  std::uint32_t speed = 0;
  std::optional<std::string> identifier;
  std::optional<std::string> detail;
  std::vector<std::string> commands;  // without CR, escaped as the status line shows bytes
  std::optional<std::string> reply;   // on failure: what the unit sent instead, escaped
  std::int64_t durationMs = 0;
  std::optional<Settings> settings;      // read: as read; write: as sent
  std::optional<Settings> before;        // write: the settings known before it
  std::optional<std::string> load;       // load: the value as typed
  std::optional<std::string> fullScale;  // load: the unit's full-scale reply
  // The line's link in the chain, set when it is appended (AppendRecord): its number, 1
  // for the first chained line of a file, and the hash of the line before it (none on the
  // first). A line from before the chain has neither.
  std::optional<std::int64_t> seq;
  std::optional<std::string> prev;
  // The line's own id (LineId.h), set when it is appended; none on a line from before ids.
  std::optional<std::string> id;
  friend bool operator==(const Record&, const Record&) = default;
};

// UTC, ISO 8601 with milliseconds and Z: 2025-05-01T09:30:00.123Z.
std::string FormatUtc(TimePoint time);
std::optional<TimePoint> ParseUtc(std::string_view text);
TimePoint Now();

nlohmann::json ToJson(const Record& record);
// The record as one line of JSON, with its line end. Reader.h reads it back.
std::string RecordLine(const Record& record);

}  // namespace record
