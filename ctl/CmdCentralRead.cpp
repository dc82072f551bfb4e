// history --central, due --central and verify --central: reading the central record.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "Central.h"
#include "Connection.h"
#include "Exit.h"
#include "PathText.h"
#include "Read.h"
#include "RecordFile.h"
#include "Setting.h"
#include "Ship.h"
#include "StandardsOutput.h"

namespace ctl {

namespace {

// Answers history, due and verify from the central record. The three entry points each get the
// setting first and open a connection with its conninfo before asking for rows. History prints
// what it fetched, due passes the fetched entries to the due calculation, and verify sets the
// local lines against what the central record holds for this station. Trouble with the setting
// travels as CentralError and trouble reported by the central calls as central::Failure; history
// and verify turn these into exit codes, while due leaves that to its caller.
central::Setting SettingOrThrow() {
  std::optional<central::Setting> setting;
  try {
    setting = central::LoadSetting();
  } catch (const standards::FileError& e) {
    // Rethrown so that callers meet one exception type, whether the setting file is bad or no
    // setting exists at all.
    throw CentralError(e.what());
  }
  if (!setting)
    throw CentralError("no central record is set (" + record::PathText(central::SettingPath()) +
                       "): nxr4ctl central set CONNINFO first");
  return *setting;
}

// The pointers lead into records.entries, so the Records object must outlive the result and its
// entries must not be added to or moved meanwhile.
std::vector<const record::Entry*> Pointers(const record::Records& records) {
  std::vector<const record::Entry*> out;
  out.reserve(records.entries.size());
  for (const record::Entry& e : records.entries) out.push_back(&e);
  return out;
}

// Only 1 takes the singular: 0 gives "0 lines".
std::string Lines(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " line" : " lines");
}

// Lists at most ten rows and then the total, so a long gap stays readable. With 12 rows, ten are
// written and the eleventh turn adds ", ... (12 in all)" and stops; with exactly 10 there is no
// tail.
std::string Seqs(const std::vector<central::Held>& rows) {
  std::string text;
  std::size_t shown = 0;
  for (const central::Held& h : rows) {
    if (++shown > 10) {
      text += ", ... (" + std::to_string(rows.size()) + " in all)";
      break;
    }
    if (!text.empty()) text += ", ";
    // Rows without a seq exist, so the optional must be tested before it is read.
    text += h.seq ? std::to_string(*h.seq) : "a line from before the chain";
  }
  return text;
}

}  // namespace

int RunCentralHistory(const Invocation& inv, const record::Filter& filter, record::Form form) {
  try {
    const central::Setting setting = SettingOrThrow();
    central::Connection c = central::Connection::Open(setting.conninfo);
    // Filter and station both go into the fetch; nothing is filtered afterwards.
    const central::CentralRecords rows = central::FetchRecords(c, filter, inv.station);
    // A row that could not be used is reported and passed over. The code Complain returns is
    // dropped, so skipped rows alone do not make the command fail.
    for (const record::Skipped& s : rows.records.skipped)
      Complain(kDone, "the central record at " + c.Where() + ", row " + std::to_string(s.line) +
                          ": " + s.why + "; skipped");
    // Lets std::cout buffer on its own, which speeds up a long listing. From here on, output
    // through stdio could come out of order with it.
    std::ios::sync_with_stdio(false);
    const std::vector<const record::Entry*> entries = Pointers(rows.records);
    switch (form) {
      case record::Form::Table:
        record::WriteTable(std::cout, entries);
        break;
      case record::Form::Csv:
        record::WriteCsv(std::cout, entries);
        break;
      case record::Form::Json:
        record::WriteJson(std::cout, entries);
        break;
    }
    // Flushing before the test matters: a full disk or closed pipe may show only when the buffer
    // is written out, and the stream's state then picks the exit code.
    std::cout.flush();
    return std::cout ? kDone : kNotRecorded;
  } catch (const CentralError& e) {
    return Complain(kRefused, e.what());
  } catch (const central::Failure& f) {
    return Complain(kNotRecorded, std::string("history --central: ") + f.what());
  }
}

// Throws CentralError instead of choosing an exit code, because the caller still has to filter and
// print the units.
std::vector<standards::UnitDue> CentralDue(const standards::Station& station,
                                           standards::Date today) {
  const central::Setting setting = SettingOrThrow();
  try {
    central::Connection c = central::Connection::Open(setting.conninfo);
    // The empty filter and the absent station name ask for all rows: a unit may have been
    // calibrated at another station, and leaving that out would give a wrong due date.
    const central::CentralRecords rows = central::FetchRecords(c, {}, std::nullopt);
    return standards::DueOf(rows.records.entries, station, today);
  } catch (const central::Failure& f) {
    // Turned into CentralError so that the caller needs no handler for central::Failure; the
    // prefix keeps the command's name in the message.
    throw CentralError(std::string("due --central: ") + f.what());
  }
}

int RunCentralVerify(const Invocation& inv) {
  // Fetched outside the try block because the last handler names the file too.
  const std::filesystem::path file = record::RecordPath();
  try {
    const central::Setting setting = SettingOrThrow();
    const record::Records local = record::ReadRecords(file);
    std::vector<std::string> unfit;
    // LinesOf fills unfit as a second result, so it has to run before intact is worked out.
    const std::vector<central::Line> lines = central::LinesOf(local, setting.station, unfit);
    central::Connection c = central::Connection::Open(setting.conninfo);
    const central::Comparison cmp = central::Compare(lines, central::HeldOf(c, setting.station));
    // One unfit line is enough for "broken", even when the comparison itself finds no difference.
    const bool intact = cmp.Intact() && unfit.empty();
    if (inv.json) {
      nlohmann::json changed = nlohmann::json::array(), missing = nlohmann::json::array();
      // A line without a seq gets null, so the key is present in each object.
      for (const auto& k : cmp.changed)
        changed.push_back({{"line", k.line}, {"seq", k.seq ? nlohmann::json(*k.seq) : nullptr}});
      for (const auto& m : cmp.missing)
        missing.push_back({{"id", m.id}, {"seq", m.seq ? nlohmann::json(*m.seq) : nullptr}});
      const nlohmann::json object{{"file", record::PathText(file)},
                                  {"station", setting.station},
                                  {"server", c.Where()},
                                  {"result", intact ? "intact" : "broken"},
                                  {"same", cmp.same},
                                  {"pending", cmp.pending},
                                  {"changed", changed},
                                  {"missing", missing}};
      // With the replace handler, bytes that are not valid UTF-8 become replacement characters;
      // the default handler would throw an exception that none of the handlers below catches. The
      // indent of -1 keeps the object on one line.
      std::printf("%s\n",
                  object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    } else {
      std::string out = (intact ? "intact: " : "broken: ") + record::PathText(file) +
                        " against the central record at " + c.Where() + ", station '" +
                        setting.station + "'\n";
      out += "same as shipped: " + Lines(cmp.same) + "\n";
      out += "pending: " + Lines(cmp.pending) + " not shipped yet\n";
      for (const auto& k : cmp.changed)
        out += "changed: line " + std::to_string(k.line) +
               (k.seq ? " (seq " + std::to_string(*k.seq) + ")" : std::string()) +
               ": its bytes are not those the central record holds under its id\n";
      if (!cmp.missing.empty()) {
        std::vector<central::Held> cut, removed;
        // Splits the missing rows by where they lay. If the local record's last seq is 40, a
        // missing 41 counts as cut off the end and a missing 17 as removed from within. With no
        // local seq at all, each missing row that has a seq is cut; a row without one is always
        // listed as removed.
        for (const central::Held& m : cmp.missing)
          (m.seq && (!cmp.localLastSeq || *m.seq > *cmp.localLastSeq) ? cut : removed).push_back(m);
        if (!cut.empty())
          out += "cut: the local record ends before seq " + Seqs(cut) +
                 ", which the central record holds: its tail was cut off\n";
        if (!removed.empty())
          out += "missing: seq " + Seqs(removed) +
                 " are in the central record but not in the local one (removed, or their id "
                 "changed)\n";
      }
      for (const std::string& u : unfit) out += "unfit: " + u + "\n";
      std::fputs(out.c_str(), stdout);
    }
    std::fflush(stdout);
    return intact ? kDone : kBroken;
  } catch (const CentralError& e) {
    return Complain(kRefused, e.what());
  } catch (const central::Failure& f) {
    return Complain(kNotRecorded, std::string("verify --central: ") + f.what());
  } catch (const std::system_error& e) {
    return Complain(kNotRecorded,
                    "cannot read the record " + record::PathText(file) + ": " + e.code().message());
  }
}

}  // namespace ctl
