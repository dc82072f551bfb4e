// central init|set|status and sync: the station's side of the central record.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "Background.h"
#include "Central.h"
#include "Connection.h"
#include "Exit.h"
#include "PathText.h"
#include "RecordFile.h"
#include "Schema.h"
#include "Setting.h"
#include "Ship.h"
#include "StandardsOutput.h"
#include "Verify.h"

namespace ctl {

namespace {

// How long a sync waits for the one before it: enough for a batch or two of a slow link.
constexpr std::chrono::seconds kLockPatience{60};

// The setting, or the status to end with after saying why there is none.
std::optional<central::Setting> SettingOrSay(int& status) {
  // status is written only on the paths that return no setting; with one, the caller's value
  // stays. Callers test the optional first and return status when it is empty.
  try {
    auto setting = central::LoadSetting();
    if (!setting)
      status = Complain(kRefused, "no central record is set (" +
                                      record::PathText(central::SettingPath()) +
                                      "): nxr4ctl central set CONNINFO first");
    return setting;
  } catch (const standards::FileError& e) {
    status = Complain(kNotRecorded, e.what());
    return std::nullopt;
  }
}

// Only warns: the status from Complain is dropped and the caller goes on. A local connection is
// exempt because its lines cross no network.
void WarnUnencrypted(const central::Connection& c) {
  if (c.Tls() || c.Local()) return;
  Complain(kDone, "warning: the connection to " + c.Where() +
                      " is not encrypted (no TLS): the record's lines cross the network "
                      "readable and unchecked; sslmode=verify-full with the server's CA "
                      "(sslrootcert) is the way");
}

// Only exactly 1 takes the singular, so zero reads "0 lines".
std::string Lines(std::size_t n, const char* one = "line", const char* more = "lines") {
  return std::to_string(n) + " " + (n == 1 ? one : more);
}

// The same SEQ:HASH form verify --expect-head takes, such as 42:HASH. Without a number the hash is
// ignored and the head is "none".
std::string HeadText(std::optional<std::int64_t> seq, const std::string& hash) {
  return seq ? std::to_string(*seq) + ":" + hash : std::string("none");
}

int Init(const std::string& conninfo) {
  if (const auto problem = central::ConninfoProblem(conninfo))
    return Complain(kRefused, "central init: " + *problem);
  try {
    central::Connection admin = central::Connection::Open(conninfo);
    WarnUnencrypted(admin);
    // The qualified name matters: this is the central library's Init, which takes the open
    // connection, not the function it is called from.
    for (const std::string& line : central::Init(admin)) std::printf("%s\n", line.c_str());
    std::printf(
        "the central record at %s is ready: stations connect with a login role that "
        "is granted nxr4cal_station\n",
        admin.Where().c_str());
    return kDone;
  } catch (const central::Failure& f) {
    return Complain(kNotRecorded, std::string("central init: ") + f.what());
  }
}

// Saving comes last, after the conninfo, the station's name, the connection and the role's rights
// have each passed, so a failure before it leaves an earlier setting as it was.
int Set(const Invocation& inv, const std::string& conninfo) {
  if (const auto problem = central::ConninfoProblem(conninfo))
    return Complain(kRefused, "central set: " + *problem + "; nothing was saved");
  central::Setting setting{conninfo, inv.station ? *inv.station : central::DefaultStation()};
  // The default name goes through the same check as one given with --station.
  if (const auto problem = central::StationProblem(setting.station))
    return Complain(kRefused, "central set: --station: " + *problem);
  try {
    central::Connection c = central::Connection::Open(conninfo);
    // One row of two columns: whether the table is there, and whether the role may use it. The
    // catalog lookup comes first because PostgreSQL's privilege functions raise an error for a
    // schema or table that does not exist; the CASE keeps them from running then. INSERT on any
    // column is enough, but SELECT must cover the whole table.
    const central::Result rights = c.Exec(
        "WITH t AS (SELECT EXISTS (SELECT FROM pg_class c JOIN pg_namespace n "
        "  ON n.oid = c.relnamespace WHERE n.nspname = 'nxr4cal' AND c.relname = 'records') "
        "  AS there) "
        "SELECT there, CASE WHEN there THEN has_schema_privilege('nxr4cal', 'USAGE') AND "
        "has_any_column_privilege('nxr4cal.records', 'INSERT') AND "
        "has_table_privilege('nxr4cal.records', 'SELECT') ELSE false END FROM t",
        {}, "checking the role's rights");
    // "t" is how PostgreSQL writes true as text. This column is tested first because the second is
    // false as well when there is no table, and the advice differs.
    if (rights.Text(0, 0) != "t")
      return Complain(kNotRecorded, "central set: there is no central record at " + c.Where() +
                                        " (nxr4cal.records): an administrator runs nxr4ctl "
                                        "central init there first; nothing was saved");
    if (rights.Text(0, 1) != "t")
      return Complain(kNotRecorded, "central set: the role " + c.User() +
                                        " may not add to and "
                                        "read nxr4cal.records at " +
                                        c.Where() +
                                        ": the administrator grants it nxr4cal_station; "
                                        "nothing was saved");
    WarnUnencrypted(c);
    central::SaveSetting(setting);
    std::printf("central record: %s, role %s, %s; this station ships as '%s'\nsaved in %s\n",
                c.Where().c_str(), c.User().c_str(), c.Tls() ? "TLS" : "no TLS",
                setting.station.c_str(), record::PathText(central::SettingPath()).c_str());
    return kDone;
  } catch (const central::Failure& f) {
    return Complain(kNotRecorded, std::string("central set: ") + f.what() + "; nothing was saved");
  } catch (const standards::FileError& e) {
    return Complain(kNotRecorded, std::string("central set: ") + e.what());
  }
}

// Compares the local record with the server's and changes neither. The local half is printed
// before connecting, so it is shown even when the server cannot be reached.
int Status() {
  int status = kDone;
  const auto setting = SettingOrSay(status);
  if (!setting) return status;
  const std::filesystem::path file = record::RecordPath();
  record::Records local;
  try {
    local = record::ReadRecords(file);
  } catch (const std::system_error& e) {
    return Complain(kNotRecorded,
                    "cannot read the record " + record::PathText(file) + ": " + e.code().message());
  }
  std::vector<std::string> unfit;
  const std::vector<central::Line> lines = central::LinesOf(local, setting->station, unfit);
  std::optional<std::int64_t> localSeq;
  std::string localHash;
  // The last line that has a number is the local head; lines without one are passed over. Lines
  // numbered 7, none, 8 give head 8.
  for (const central::Line& l : lines)
    if (l.entry->record.seq) {
      localSeq = l.entry->record.seq;
      localHash = l.hash;
    }
  std::printf("station: %s\nlocal record: %s, %s, head %s\n", setting->station.c_str(),
              record::PathText(file).c_str(), Lines(lines.size()).c_str(),
              HeadText(localSeq, localHash).c_str());
  try {
    central::Connection c = central::Connection::Open(setting->conninfo);
    // Head and pending count are both fetched before "reachable" is printed, so a failure in
    // either goes to the handler without that claim.
    const central::ServerHead head = central::HeadOf(c, setting->station);
    const std::size_t pending = central::Pending(c, setting->station, lines).size();
    std::printf("central record: %s, role %s, %s: reachable\n", c.Where().c_str(), c.User().c_str(),
                c.Tls() ? "TLS" : "no TLS");
    std::printf("on the server: %s of this station, head %s\n",
                Lines(static_cast<std::size_t>(head.rows)).c_str(),
                HeadText(head.seq, head.hash).c_str());
    std::printf("last shipped: %s\n", head.lastReceived ? head.lastReceived->c_str() : "never");
    std::printf("pending: %s\n", Lines(pending).c_str());
    // Nothing pending is not enough: with the local head at 40 and the server's at 42, every local
    // line may be there and the two still differ. The hashes are compared too, since equal numbers
    // can stand on different lines.
    const bool inStep = pending == 0 && head.seq == localSeq && head.hash == localHash;
    std::printf("%s\n", inStep ? "in step: the server's head is the local head"
                               : "not in step: nxr4ctl sync ships what is pending; "
                                 "nxr4ctl verify --central compares both");
    WarnUnencrypted(c);
    for (const std::string& u : unfit) Complain(kDone, u);
    return kDone;
  } catch (const central::Failure& f) {
    std::printf("%s\n", f.kind == central::Failure::Kind::Right
                            ? "central record: reachable, but the role lacks a right"
                            : "central record: not reachable; what is pending is known when it is");
    return Complain(kNotRecorded, f.what());
  }
}

}  // namespace

// Needs operands[0], and operands[1] for init and set; neither is checked here. Any action other
// than those two runs Status.
int RunCentral(const Invocation& inv) {
  const std::string& action = inv.operands[0];
  if (action == "init") return Init(inv.operands[1]);
  if (action == "set") return Set(inv, inv.operands[1]);
  return Status();
}

// Ships in rounds: read the file, ask the server what it lacks, send that. Ends when nothing is
// pending, a round stores nothing or meets new conflicts, or five rounds are done.
int RunSync(const Invocation&) {
  int status = kDone;
  const auto setting = SettingOrSay(status);
  if (!setting) return status;
  const std::filesystem::path file = record::RecordPath();
  // Taken before the record is read and held until the function returns, so two syncs do not work
  // out and ship the same pending lines side by side.
  const auto lock = central::SyncLock::Take(file.parent_path() / "central.lock", kLockPatience);
  if (!lock)
    return Complain(kNotRecorded,
                    "another sync has been running for a minute; the lines stay "
                    "pending for the next sync");
  // Declared outside the try so that the failure message can still say how much was stored.
  std::size_t stored = 0, already = 0, batches = 0;
  std::vector<central::Conflict> conflicts;
  std::vector<std::string> unfit;
  try {
    // Opened in the first round, after the file has been read, and reused by the later ones; it
    // lives outside the loop for the summary line.
    std::optional<central::Connection> c;
    // A line written while a round ships is shipped by the next; bounded, since lines come
    // from people at a bench.
    for (int round = 0; round < 5; ++round) {
      // Read afresh each round, which is how a line written during the previous round is found.
      const record::Records local = record::ReadRecords(file);
      for (const record::Skipped& s : local.skipped)
        if (round == 0) Complain(kDone, record::WarningText(file, s));
      // Each round judges the whole file again; without the clear, an unfit line would be reported
      // once per round.
      unfit.clear();
      const std::vector<central::Line> lines = central::LinesOf(local, setting->station, unfit);
      if (!c) {
        c.emplace(central::Connection::Open(setting->conninfo));
        WarnUnencrypted(*c);
      }
      // Conflicts the server already holds are asked for in the first round only; a later round
      // would add the same ones again.
      std::vector<central::Conflict> held;
      const std::vector<const central::Line*> pending =
          central::Pending(*c, setting->station, lines, round == 0 ? &held : nullptr);
      conflicts.insert(conflicts.end(), held.begin(), held.end());
      if (pending.empty()) break;
      // The callback's count starts from zero with each Ship call, so the earlier rounds' total is
      // added. With 120 stored before, callbacks of 50 and then 80 make stored 170 and then 200.
      const std::size_t storedBefore = stored;
      const central::Shipped shipped =
          central::Ship(*c, setting->station, pending, central::kBatchLines,
                        // Counted as they commit: a failure later keeps what went.
                        [&](const central::Shipped& s) { stored = storedBefore + s.stored; });
      // Measured after the held conflicts were added, so only conflicts met while shipping end the
      // loop; those found beforehand do not stop the other lines from going.
      const std::size_t before = conflicts.size();
      conflicts.insert(conflicts.end(), shipped.conflicts.begin(), shipped.conflicts.end());
      already += shipped.already;
      batches += shipped.batches;
      // Conflicting lines stay pending by the server's count: another round would only
      // find them again.
      if (conflicts.size() > before || shipped.stored == 0) break;
    }
    if (c)
      std::printf("shipped %s in %s to %s (%s there already)\n", Lines(stored).c_str(),
                  Lines(batches, "batch", "batches").c_str(), c->Where().c_str(),
                  std::to_string(already).c_str());
  } catch (const central::Failure& f) {
    // stored was last set by a committed batch, so lines of the batch that failed are not counted.
    std::printf("shipped %s before the failure; the rest stays pending\n", Lines(stored).c_str());
    return Complain(kNotRecorded, std::string("sync: ") + f.what());
  } catch (const std::system_error& e) {
    return Complain(kNotRecorded,
                    "cannot read the record " + record::PathText(file) + ": " + e.code().message());
  }
  // These are the findings of the last round that ran, which cover the whole file as it was then.
  for (const std::string& u : unfit) Complain(kDone, u);
  for (const central::Conflict& k : conflicts)
    Complain(kDone, "conflict: " + record::PathText(file) + " line " + std::to_string(k.line) +
                        (k.seq ? " (seq " + std::to_string(*k.seq) + ")" : std::string()) +
                        ", id " + k.id + ": " + k.why + "; the line was kept out");
  std::fflush(stdout);
  // Any line kept out makes the status kBroken, even when all the others were shipped.
  return conflicts.empty() && unfit.empty() ? kDone : kBroken;
}

void ShipInBackground() {
  central::ShipAfterLine();
}

}  // namespace ctl
