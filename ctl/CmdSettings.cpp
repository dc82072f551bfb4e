// read, write, backup and restore: the unit's three display settings.
#include <chrono>
#include <cstring>
#include <filesystem>

#include "BackupFile.h"
#include "Exit.h"
#include "PathText.h"
#include "Protocol.h"
#include "Record.h"
#include "SafeSave.h"
#include "TerminalText.h"
#include "UnitCommands.h"
#include "UnitText.h"
#include "Version.h"

namespace ctl {

using files::MayWriteIn;
using files::ReadWhole;
using files::SaveRefusal;
using files::SaveWhole;

namespace {

struct Held {
  int decimalPoint = 0;
  int rate = 0;
  std::string fullScale;  // as the unit sent it, escaped where it is not text
};

// The window's order and its checks: the first character of "DP?" and "F?" is not looked
// at, the full scale is taken as it came.
int ReadHeld(UnitLink& link, Report& report, Held& held) {
  const Answer point = link.Query(nxr4::kDecimalPointQuery);
  if (!point.ok)
    return report.Fail(kUnitFailed, "error reading the decimal point: " + point.failure);
  held.decimalPoint = nxr4::DecimalPointIndexOf(point.text[1]);
  if (held.decimalPoint < 0)
    return report.Fail(kUnitFailed, "decimal point error: \"DP?\" answered " + Quoted(point.text));
  const Answer rate = link.Query(nxr4::kRateQuery);
  if (!rate.ok) return report.Fail(kUnitFailed, "error reading the rate: " + rate.failure);
  held.rate = nxr4::RateIndexOf(rate.text[1]);
  if (held.rate < 0)
    return report.Fail(kUnitFailed, "rate error: \"F?\" answered " + Quoted(rate.text));
  const Answer scale = link.Query(nxr4::kFullScaleQuery);
  if (!scale.ok) return report.Fail(kUnitFailed, "error reading the full scale: " + scale.failure);
  held.fullScale = UnitText(scale.text.data(), scale.text.size());
  return kDone;
}

void Put(Report& report, int decimalPoint, int rate, const std::string& fullScale) {
  nlohmann::json values;
  PutSettings(values, decimalPoint, rate, fullScale);
  for (auto& [key, value] : values.items()) report.Set(key, value);
}

// A backup file: a regular file within the limit, then strictly parsed. Throws Refused.
Settings ReadBackup(const std::string& file) {
  std::string bytes;
  if (auto why = ReadWhole(file, bytes, kBackupFileLimit))
    throw Refused(record::TerminalText("cannot read " + file + ": " + *why));
  return ParseBackup(bytes, file);
}

// "2025-05-01T09:30:00Z": the moment of the backup, to the second, in UTC.
std::string UtcNow() {
  using namespace std::chrono;
  const auto now = time_point_cast<milliseconds>(floor<seconds>(record::Clock::now()));
  std::string text = record::FormatUtc(now);
  return text.erase(text.size() - 5, 4);  // without ".000"
}

}  // namespace

Prepared PrepareSettings(const Invocation& inv) {
  Prepared p;
  if (inv.command == Command::Write) {
    p.settings = SettingsFromText(*inv.fullScale, *inv.decimalPoint, *inv.rate);
    return p;
  }
  p.file = inv.operands.front();
  if (inv.command == Command::Restore) {
    p.settings = ReadBackup(p.file);  // its messages name the file
    return p;
  }
  // A backup nobody can write is found out before the unit is asked anything.
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path folder = fs::absolute(record::PathOf(p.file), ec).lexically_normal().parent_path();
  const bool isDir = fs::is_directory(folder, ec);
  if (!isDir || !MayWriteIn(folder))
    throw Refused("cannot write " + p.file + ": the folder " + record::PathText(folder) +
                  (isDir ? " is not writable" : " does not exist"));
  if (const auto refusal = SaveRefusal(p.file))
    throw Refused("cannot write " + p.file + ": " + *refusal);
  return p;
}

int RunRead(UnitLink& link, Report& report) {
  Held held;
  if (const int status = ReadHeld(link, report, held); status != kDone) return status;
  Put(report, held.decimalPoint, held.rate, held.fullScale);
  report.Say(SettingsLines(held.decimalPoint, held.rate, held.fullScale));
  return kDone;
}

int RunWrite(UnitLink& link, Report& report, const Settings& s) {
  const std::string line = nxr4::ConfigureLine(s.rateIndex, s.decimalPointIndex, s.fullScale);
  // The six digits exactly as they go out behind the two codes.
  const std::string fullScale = line.substr(5);
  const Answer enable = link.Order(nxr4::kWriteEnable);
  if (!enable.ok) return report.Fail(kUnitFailed, "write command error (1): " + enable.failure);
  const Answer written = link.Order(nxr4::kConfigure, line);
  if (!written.ok) return report.Fail(kUnitFailed, "write command error (2): " + written.failure);
  Put(report, s.decimalPointIndex, s.rateIndex, fullScale);
  report.Say("settings written:\n" + SettingsLines(s.decimalPointIndex, s.rateIndex, fullScale));
  return kDone;
}

int RunBackup(UnitLink& link, Report& report, const std::string& file, const Confirmation& unit,
              const std::string& port) {
  Held held;
  if (const int status = ReadHeld(link, report, held); status != kDone) return status;
  Put(report, held.decimalPoint, held.rate, held.fullScale);

  nlohmann::json backup;
  PutSettings(backup, held.decimalPoint, held.rate, held.fullScale);
  backup["identifier"] = UnitText(unit.identifier.data(), unit.identifier.size());
  backup["detail"] = UnitText(unit.detail.data(), unit.detail.size());
  backup["time"] = UtcNow();
  backup["port"] = port;
  backup["device"] = link.Device();
  backup["program"] = std::string("nxr4ctl ") + nxr4::kVersion;
  // Written whole or not at all: an earlier backup of the same name survives a failure.
  const std::string text =
      backup.dump(4, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  // Only what restore takes back replaces the file there: a garbled reply would leave a
  // backup that cannot be restored in place of one that can.
  try {
    (void)ParseBackup(text, file);
  } catch (const Refused& e) {
    // The decimal point and the rate were checked as they came: the full scale is left.
    std::string why = e.what();
    const std::string named = record::TerminalText(file) + ": ";
    if (why.starts_with(named)) why.erase(0, named.size());
    return report.Fail(kUnitFailed, "full scale error: \"" +
                                        std::string(nxr4::kFullScaleQuery.text) + "\" answered \"" +
                                        held.fullScale + "\", which restore would refuse (" + why +
                                        "); " + file + " is left as it was");
  }
  if (const auto failure = SaveWhole(file, text))
    return report.Fail(kRefused, "cannot write " + file + ": " + *failure);
  report.Set("file", file);
  report.Say(SettingsLines(held.decimalPoint, held.rate, held.fullScale) + "\nsaved in " + file);
  return kDone;
}

}  // namespace ctl
