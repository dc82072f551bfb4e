// The part every command that talks to a unit shares: values checked before anything is
// sent, the trace, the port, and the connection check at the chosen or the found speed.
#include <memory>

#include "Commands.h"
#include "Due.h"
#include "ExchangeTrace.h"
#include "Exit.h"
#include "PortFailure.h"
#include "PortNotices.h"
#include "UnitCommands.h"
#include "UnitText.h"

namespace ctl {

namespace {

// Both of the unit's answers go through UnitText before they reach the report, since what comes
// off the line need not be text.
std::string UnitString(const std::string& bytes) {
  return UnitText(bytes.data(), bytes.size());
}

}  // namespace

// Each step that fails ends the run at once with its own status, and values go into the report as
// they become known, so a failed run still tells how far it got. Prepared carries what was checked
// up front to the switch at the end.
int RunUnit(const Invocation& inv, Report& report, const std::optional<record::Weight>& weight) {
  report.Set("port", inv.port);
  if (inv.asset) report.Set("asset", *inv.asset);
  Prepared prepared;
  try {
    if (inv.asset) {
      if (const auto problem = standards::AssetProblem(*inv.asset)) throw Refused(*problem);
    }
    // Only these three have settings or a backup file to check; load has its own preparation, and
    // the others need none.
    if (inv.command == Command::Write || inv.command == Command::Backup ||
        inv.command == Command::Restore)
      prepared = PrepareSettings(inv);
    if (inv.command == Command::Load) prepared = PrepareLoad(inv);
  } catch (const Refused& e) {
    return report.Fail(kRefused, e.what());
  }

  // Stays null without --trace. It is declared before the notices and the link because both are
  // handed raw pointers from it, and locals are destroyed in reverse order.
  std::unique_ptr<ExchangeTrace> trace;
  if (!inv.trace.empty()) {
    try {
      trace = std::make_unique<ExchangeTrace>(inv.trace);
    } catch (const std::exception& e) {
      return report.Fail(kRefused, e.what());
    }
    trace->OnLost([&report](const std::string& words) { report.Lost(words); });
  }

  const PortNotices notices(report, trace.get());  // outlives the link: it tells at the close
  UnitLink link(inv.port, trace ? &trace->Watch() : nullptr);
  report.Set("device", link.Device());
  if (!link.Open(inv.speed.value_or(kUnitSpeeds.front())))
    return report.Fail(kPortFailed,
                       "cannot open " + inv.port + ": " + PortFailureText(link.OpenFailure()));
  // With no speed given, the port was opened at the first of kUnitSpeeds and the search goes on
  // from there.
  const Confirmation confirmed = inv.speed ? link.Confirm() : link.ConfirmAtAnySpeed();
  // Set before the test of ok, so that a unit which answered but was not confirmed still shows its
  // answer.
  if (!confirmed.identifier.empty()) report.Set("identifier", UnitString(confirmed.identifier));
  if (!confirmed.ok) {
    // After a failed search no speed is the unit's, so only a chosen one is reported.
    if (inv.speed) report.Set("speed", link.Speed());
    return report.Fail(kUnitFailed, "the unit did not confirm: " + confirmed.failure);
  }
  report.Set("speed", link.Speed());
  report.Set("detail", UnitString(confirmed.detail));
  report.Say("NXR4 unit confirmed on " + inv.port + " (" + link.Device() + ") at " +
             std::to_string(link.Speed()) +
             " baud: " + UnitText(confirmed.detail.data(), confirmed.detail.size()));

  switch (inv.command) {
    case Command::Check:
      return kDone;
    case Command::Read:
      return RunRead(link, report);
    case Command::Write:
    case Command::Restore:
      // PrepareSettings fills settings for write and for restore alike, so there is a value to
      // dereference here.
      return RunWrite(link, report, *prepared.settings);
    case Command::Backup:
      return RunBackup(link, report, prepared.file, confirmed, inv.port);
    case Command::Zero:
      return RunZero(link, report);
    case Command::Load:
      return RunLoad(link, report, prepared.load, weight);
    default:
      return kRefused;
  }
}

}  // namespace ctl
