// zero and load: "SON", then the calibration command and its long wait.
#include <chrono>
#include <cstdio>

#include "Exception.h"
#include "Exit.h"
#include "Progress.h"
#include "Protocol.h"
#include "References.h"
#include "StrToInt.h"
#include "UnitCommands.h"
#include "UnitText.h"

namespace ctl {

namespace {

std::string Seconds(std::chrono::steady_clock::duration d) {
  char text[32];
  // Dividing by 1000.0 keeps the fraction: 12340 ms gives "12.3 s".
  std::snprintf(text, sizeof text, "%.1f s",
                std::chrono::duration_cast<std::chrono::milliseconds>(d).count() / 1000.0);
  return text;
}

// The calibration command under its limit, with the wait shown on a terminal.
int Calibrate(UnitLink& link, Report& report, const char* what, const nxr4::Command& command,
              const std::string& line) {
  // The calibration command is sent only after the unit has accepted the write enable; a failure
  // here ends the run with no calibration started.
  const Answer enable = link.Order(nxr4::kWriteEnable);
  if (!enable.ok) return report.Fail(kUnitFailed, "command error (1): " + enable.failure);
  const auto start = std::chrono::steady_clock::now();
  Answer done;
  {
    // The block ends the progress display before anything about the result is reported; done is
    // declared outside it to outlive it.
    const Progress progress(report, what, command.limitMs);
    done = link.Order(command, line);
  }
  const auto took = std::chrono::steady_clock::now() - start;
  // Set before the outcome is looked at, so a failed calibration reports its time too.
  report.Set("elapsed_ms", std::chrono::duration_cast<std::chrono::milliseconds>(took).count());
  if (!done.ok) {
    report.Set("reply", UnitText(done.text.data(), done.text.size()));
    return report.Fail(kUnitFailed, std::string(what) + " error: " + done.failure);
  }
  report.Say(std::string(what) + " done in " + Seconds(took));
  return kDone;
}

}  // namespace

// Needs at least one operand, since front() on an empty list is undefined. It takes no link: a
// badly written load is refused without asking the unit anything.
Prepared PrepareLoad(const Invocation& inv) {
  Prepared p;
  p.load = inv.operands.front();
  if (!IsLoadText(p.load))
    throw Refused("the load '" + p.load + "' is not a sign and six digits, such as +050000");
  return p;
}

int RunZero(UnitLink& link, Report& report) {
  return Calibrate(link, report, "zero calibration", nxr4::kZero, {});
}

// Checks the weight's date, then the load against the unit's own full scale, and only then
// calibrates. The write enable is sent inside Calibrate, so a load refused here has not unlocked
// the unit.
int RunLoad(UnitLink& link, Report& report, const std::string& load,
            const std::optional<record::Weight>& weight) {
  report.Set("load", load);
  if (weight) {
    report.Set("weight", {{"id", weight->id},
                          {"certificate", weight->certificate},
                          {"mass", weight->mass},
                          {"due", weight->due}});
    // After the connection check, so that the record names the unit it was refused for.
    if (!standards::InDate(*weight, standards::Today()))
      return report.Fail(kRefused, "the reference weight " + weight->id + " (certificate " +
                                       weight->certificate + ") was due for calibration on " +
                                       weight->due + ": out of date, not used");
  }
  const Answer scale = link.Query(nxr4::kFullScaleQuery);
  if (!scale.ok) return report.Fail(kUnitFailed, "error reading the full scale: " + scale.failure);
  // The reply is made printable for messages and the report; the number is parsed from the raw
  // text.
  const std::string shown = UnitText(scale.text.data(), scale.text.size());
  report.Set("full_scale", shown);
  long long fullScale = 0;
  try {
    fullScale = fw::StrToInt(scale.text);
  } catch (const fw::EConvertError&) {
    return report.Fail(kUnitFailed,
                       "the full scale the unit sent, \"" + shown + "\", is not a number");
  }
  switch (nxr4::CheckLoad(fw::StrToInt(load), fullScale)) {
    case nxr4::LoadBound::AboveFullScale:
      return report.Fail(kRefused, "the load " + load + " exceeds the full scale " + shown);
    case nxr4::LoadBound::BelowEighth:
      // The figure in brackets is a whole-number division: a full scale of 50001 shows 6250, the
      // fraction dropped.
      return report.Fail(kRefused, "the load " + load + " is below 1/8 of the full scale " + shown +
                                       " (" + std::to_string(fullScale / 8) + ")");
    case nxr4::LoadBound::Inside:
      break;
  }
  return Calibrate(link, report, "load calibration", nxr4::kLoad, nxr4::LoadLine(load));
}

}  // namespace ctl
