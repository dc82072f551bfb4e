// read, write, backup and restore: the unit's three display settings.
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include "Exit.h"
#include "Protocol.h"
#include "UnitCommands.h"
#include "UnitText.h"
#include "Version.h"

namespace ctl {

namespace {

struct Held {
  int decimalPoint = 0;
  int rate = 0;
  std::string fullScale;  // as the unit sent it, escaped where it is not text
};

std::string Quoted(const std::string& bytes) {
  return "\"" + UnitText(bytes.data(), bytes.size()) + "\"";
}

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
  QJsonObject values;
  PutSettings(values, decimalPoint, rate, fullScale);
  for (auto it = values.begin(); it != values.end(); ++it) report.Set(it.key(), it.value());
}

QString Text(const std::string& s) {
  return QString::fromStdString(s);
}

QJsonObject ReadFile(const std::string& file) {
  QFile in(Text(file));
  if (!in.open(QIODevice::ReadOnly))
    throw Refused("cannot read " + file + ": " + in.errorString().toStdString());
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(in.readAll(), &error);
  if (doc.isNull())
    throw Refused(file + " is not a backup: " + error.errorString().toStdString() + " at offset " +
                  std::to_string(error.offset));
  if (!doc.isObject()) throw Refused(file + " is not a backup: no JSON object");
  return doc.object();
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
    const QJsonObject object = ReadFile(p.file);  // its messages name the file
    try {
      p.settings = SettingsFromJson(object);
    } catch (const Refused& e) {
      throw Refused(p.file + ": " + e.what());
    }
    return p;
  }
  // A backup nobody can write is found out before the unit is asked anything.
  const QFileInfo folder(QFileInfo(Text(p.file)).absolutePath());
  if (!folder.isDir() || !folder.isWritable())
    throw Refused("cannot write " + p.file + ": the folder " + folder.filePath().toStdString() +
                  (folder.isDir() ? " is not writable" : " does not exist"));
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

  QJsonObject backup;
  PutSettings(backup, held.decimalPoint, held.rate, held.fullScale);
  backup["identifier"] = Text(UnitText(unit.identifier.data(), unit.identifier.size()));
  backup["detail"] = Text(UnitText(unit.detail.data(), unit.detail.size()));
  backup["time"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
  backup["port"] = Text(port);
  backup["device"] = Text(link.Device());
  backup["program"] = Text(std::string("nxr4ctl ") + nxr4::kVersion);
  // Written whole or not at all: an earlier backup of the same name survives a failure.
  QSaveFile out(Text(file));
  if (!out.open(QIODevice::WriteOnly) ||
      out.write(QJsonDocument(backup).toJson(QJsonDocument::Indented)) < 0 || !out.commit())
    return report.Fail(kRefused, "cannot write " + file + ": " + out.errorString().toStdString());
  report.Set("file", Text(file));
  report.Say(SettingsLines(held.decimalPoint, held.rate, held.fullScale) + "\nsaved in " + file);
  return kDone;
}

}  // namespace ctl
