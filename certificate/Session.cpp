// A session is one sitting at one unit: the operations of the same program, station (host
// and user) and port on the same unit (identifier and detail), none further than
// kSessionSpan from the load calibration. It begins at the last connection check before the
// calibration and ends before the next check, or before the same port sees another unit:
// a check is where a technician starts on a unit, so the window's and nxr4ctl's habits
// (one check per sitting, or one per run) both split where a sitting does. Lines of other
// programs or ports in between are someone else's and neither belong to it nor end it.
#include "Session.h"

#include <optional>

namespace certificate {

namespace {

bool SameUnit(const record::Record& a, const record::Record& b) {
  return a.identifier && a.detail && a.identifier == b.identifier && a.detail == b.detail;
}

bool SameStation(const record::Record& a, const record::Record& b) {
  return a.program == b.program && a.host == b.host && a.user == b.user && a.port == b.port;
}

std::chrono::milliseconds Apart(const record::Record& a, const record::Record& b) {
  return a.time > b.time ? a.time - b.time : b.time - a.time;
}

// The settings a line leaves the unit with, when it says: a successful read or write.
std::optional<KnownSettings> SettingsOf(const Line& line) {
  const record::Record& r = line.record;
  if (!r.ok || !r.settings) return std::nullopt;
  if (r.operation != record::Operation::Read && r.operation != record::Operation::Write)
    return std::nullopt;
  return KnownSettings{*r.settings, r.operation, r.time, line.number};
}

}  // namespace

Session FindSession(const std::vector<Line>& lines, std::size_t load) {
  const record::Record& calibration = lines[load].record;
  Session session;
  session.load = lines[load];

  // Back to the check that began it.
  std::size_t first = load;
  for (std::size_t i = load; i-- > 0;) {
    const record::Record& r = lines[i].record;
    if (!SameStation(r, calibration)) continue;
    if (Apart(r, calibration) > kSessionSpan) break;
    if (!SameUnit(r, calibration)) {
      if (r.identifier || r.operation == record::Operation::Check) break;
      continue;  // a failed operation that never learnt the unit
    }
    first = i;
    if (r.operation == record::Operation::Check) break;
  }
  // On to the next check.
  std::size_t last = load;
  for (std::size_t i = load + 1; i < lines.size(); ++i) {
    const record::Record& r = lines[i].record;
    if (!SameStation(r, calibration)) continue;
    if (Apart(r, calibration) > kSessionSpan) break;
    if (r.operation == record::Operation::Check) break;
    if (!SameUnit(r, calibration)) {
      if (r.identifier) break;
      continue;
    }
    last = i;
  }

  std::optional<std::size_t> firstChange;  // the first write or calibration; the load at the latest
  for (std::size_t i = first; i <= load; ++i) {
    const Line& line = lines[i];
    const bool ours = SameStation(line.record, calibration) && SameUnit(line.record, calibration);
    if (i != load && !ours) continue;
    const record::Operation op = line.record.operation;
    if (op == record::Operation::Zero || op == record::Operation::Load)
      session.calibrations.push_back(line);
    if (!firstChange && op != record::Operation::Check && op != record::Operation::Read)
      firstChange = i;
  }

  // As found: what the unit was last seen to hold before anything was changed on it,
  // in this sitting or an earlier one.
  for (std::size_t i = *firstChange; i-- > 0;) {
    if (!SameUnit(lines[i].record, calibration)) continue;
    if ((session.asFound = SettingsOf(lines[i]))) break;
  }
  // As left: the last known to the end of the session. Calibrations leave the display
  // settings alone, so without a later read or write it is the same as found.
  session.asLeft = session.asFound;
  for (std::size_t i = *firstChange; i <= last; ++i) {
    if (!SameStation(lines[i].record, calibration) || !SameUnit(lines[i].record, calibration))
      continue;
    if (auto known = SettingsOf(lines[i])) session.asLeft = known;
  }
  return session;
}

}  // namespace certificate
