// The station's standards through nxr4ctl as a process: the register of test weights, a
// load calibration with a registered weight, the asset tag, and the due list. Dates are
// written relative to the test's own today, so that no clock is faked.

#include <chrono>
#include <ctime>
#include <fstream>

#include "CtlFixture.h"
#include "Day.h"

namespace ctltest {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// A load calibration refused for an overdue weight must have sent exactly these lines and no more.
// They are also the first three lines of kLoaded, so the two lists have to change together.
const Lines kCheck = {"?", "U?", "V?"};

using testsupport::Day;

// Parses without exceptions: text that is no JSON gives a discarded value, which is no array. The
// test is marked failed with the raw output, and the caller gets an empty array, so its ASSERT on
// the size ends the test before an element is indexed.
Json ArrayOf(const std::string& out) {
  Json doc = Json::parse(out, nullptr, false);
  EXPECT_TRUE(doc.is_array()) << out;
  return doc.is_array() ? doc : Json::array();
}

// An empty part is found in any text, so a table row with "" checks nothing on that stream.
bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class Standards : public CtlTest {};

// The steps share one register and run in order: the second "add W20" is refused only because the
// first one was stored. The listing after the loop then shows that no refused add left an entry.
TEST_F(Standards, RegisterAddListRemoveAndItsRefusals) {
  const struct {
    Lines args;
    int status;
    std::string out;  // part of standard output
    std::string err;  // part of standard error
  } steps[] = {
      {{"reference", "list"}, 0, "id", "holds no weights"},
      {{"reference", "add", "W20", "--certificate", "JCSS 0123-45", "--mass", "20kg", "--due",
        Day(30)},
       0,
       "added W20",
       ""},
      {{"reference", "add", "W5", "--certificate", "証明書 5", "--mass", "500 g", "--due", Day(-1)},
       0,
       "added W5",
       "was due on"},
      {{"reference", "add", "W20", "--certificate", "x", "--mass", "1 g", "--due", Day(1)},
       2,
       "",
       "W20 is in the register"},
      {{"reference", "add", "W 1", "--certificate", "x", "--mass", "1 g", "--due", Day(1)},
       2,
       "",
       "the id 'W 1'"},
      {{"reference", "add", "W1", "--certificate", "x", "--mass", "1 lb", "--due", Day(1)},
       2,
       "",
       "the mass '1 lb' is no mass"},
      {{"reference", "add", "W1", "--certificate", "x", "--mass", "1 g", "--due", "2026-02-30"},
       2,
       "",
       "the due date '2026-02-30'"},
      {{"reference", "add", "W1", "--certificate", "", "--mass", "1 g", "--due", Day(1)},
       2,
       "",
       "the certificate is empty"},
      {{"reference", "add", "W1", "--mass", "1 g", "--due", Day(1)},
       2,
       "",
       "needs --certificate, --mass and --due"},
      {{"reference", "remove", "W9"}, 2, "", "'W9' is not in the register"},
      {{"reference", "frob"}, 2, "", "'frob' is not add, list or remove"},
      {{"reference", "list", "--mass", "1 g"}, 2, "", "--mass does not go with reference"},
      {{"reference", "list", "-p", "COM1"}, 2, "", "--port does not go with reference"},
  };
  // The failure label uses args[1], so each row needs at least two arguments.
  for (const auto& s : steps) {
    const Outcome o = Run(s.args);
    EXPECT_EQ(o.status, s.status) << s.args[1] << " " << Show(o);
    EXPECT_TRUE(Has(o.out, s.out)) << Show(o);
    EXPECT_TRUE(Has(o.err, s.err)) << Show(o);
  }

  // Exactly two weights are left, in the order they were added. The mass is compared in its
  // normalised form: "20kg" was typed, "20 kg" comes back.
  const Json listed = ArrayOf(Run({"reference", "list", "--json"}).out);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0], (Json{{"id", "W20"},
                             {"certificate", "JCSS 0123-45"},
                             {"mass", "20 kg"},
                             {"due", Day(30)},
                             {"in_date", true}}));
  EXPECT_EQ(At(listed[1], "id"), "W5");
  EXPECT_EQ(At(listed[1], "certificate"), "証明書 5");
  // A weight past its due date may be registered, with a warning; it is listed as not in date
  // rather than refused.
  EXPECT_EQ(At(listed[1], "in_date"), false);
  const Outcome table = Run({"reference", "list"});
  EXPECT_TRUE(Has(table.out, "W5   500 g  " + Day(-1) + "  OUT OF DATE  証明書 5")) << table.out;
  // Compared whole, so this pins the column order, the CRLF line ends and yes/no for in_date,
  // where the JSON has true/false.
  EXPECT_EQ(Run({"reference", "list", "--csv"}).out,
            "id,certificate,mass,due,in_date\r\nW20,JCSS 0123-45,20 kg," + Day(30) +
                ",yes\r\nW5,証明書 5,500 g," + Day(-1) + ",no\r\n");

  const Outcome removed = Run({"reference", "remove", "W5"});
  EXPECT_EQ(removed.status, 0) << Show(removed);
  const Json left = ArrayOf(Run({"reference", "list", "--json"}).out);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(At(left[0], "id"), "W20");
}

// The register here is well-formed JSON with the wrong content: the id is a number, not text.
// Listing it and calibrating with it end in different statuses, 4 and 2, but both name the file.
TEST_F(Standards, ARegisterThatIsNotOursIsRefusedNamingItAndNothingIsSent) {
  ASSERT_FALSE(StartSim({}, 2).empty());
  fs::create_directories(Config() / "nxr4cal");
  std::ofstream(Config() / "nxr4cal" / "references.json") << R"({"weights": [{"id": 5}]})";
  const Outcome list = Run({"reference", "list"});
  EXPECT_EQ(list.status, 4) << Show(list);
  EXPECT_TRUE(Has(list.err, "references.json: weight 1 has no text \"id\"")) << list.err;
  const Outcome load = Run({"load", "+015000", "-p", "COM2", "--reference", "W20"});
  EXPECT_EQ(load.status, 2) << Show(load);
  EXPECT_TRUE(Has(load.err, "references.json")) << load.err;
  // Not even the opening "?" was sent: the unreadable register stops the command before it talks
  // to the unit, and no record is written. An overdue weight, by contrast, is refused only after
  // the check and does leave a record.
  EXPECT_TRUE(ToolLines(SimTrace(2)).empty());
  EXPECT_TRUE(Records().empty());
}

// One load calibration with W20 registered beforehand. The cases vary W20's due date and the
// reference that is actually passed.
struct Loaded {
  // Also the suffix of the gtest name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  int due;          // the registered weight's due date, days from today
  const char* use;  // --reference
  int status;
  // The full sequence the unit receives, compared for equality, so an extra or missing line fails
  // too.
  Lines sent;
  // True for the overdue weight as well: a refused calibration still records which weight it was
  // refused for.
  bool weight;        // the record line carries the register's entry
  const char* error;  // part of standard error
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Loaded.
// Without it a failure would print the struct as raw bytes.
void PrintTo(const Loaded& c, std::ostream* os) {
  *os << c.name;
}

class LoadWithReference : public CtlTest, public ::testing::WithParamInterface<Loaded> {};

// One body serves accepted and refused cases: register W20, run the load, then compare the lines
// sent, the message and the single record. The status in the parameter decides which result the
// record must show.
TEST_P(LoadWithReference, RecordsTheWeightOrRefusesItAfterTheCheckOnly) {
  const Loaded& c = GetParam();
  ASSERT_FALSE(StartSim({"--detail", "S100", "--calibration-time", "50"}, 2).empty());
  const Outcome added = Run({"reference", "add", "W20", "--certificate", "JCSS 0123-45", "--mass",
                             "20 kg", "--due", Day(c.due)});
  // This must succeed even for a due date of yesterday, otherwise the overdue case would test an
  // unregistered weight instead.
  ASSERT_EQ(added.status, 0) << Show(added);
  const Outcome o =
      Run({"--json", "load", "+015000", "-p", "COM2", "--reference", c.use, "--asset", "QA-0042"});
  ASSERT_EQ(o.status, c.status) << Show(o);
  // For the overdue weight this proves that the CL command was not sent.
  EXPECT_EQ(ToolLines(SimTrace(2)), c.sent);
  // The refusal in the JSON output, a warning on standard error.
  const std::string said = JsonOf(o.out).value("error", "") + "\n" + o.err;
  EXPECT_TRUE(Has(said, c.error)) << said;
  // One warning at most, never for a registered weight.
  const auto warnings = std::count(o.err.begin(), o.err.end(), '\n');
  EXPECT_LE(warnings, 1) << o.err;

  std::vector<Json> records = Records();
  // A refusal is recorded too, so there is exactly one record in each case.
  ASSERT_EQ(records.size(), 1u);
  const Json& r = records.front();
  // The reference is kept as typed, whether or not the register knows it.
  EXPECT_EQ(At(r, "reference"), c.use);
  EXPECT_EQ(At(r, "asset"), "QA-0042");
  EXPECT_EQ(At(r, "result"), c.status == 0 ? "ok" : "error");
  // The entry is copied into the record with its certificate, mass and due date, and the JSON
  // output carries the same object. For an unregistered reference the key is absent, not null.
  if (c.weight) {
    EXPECT_EQ(At(r, "weight"), (Json{{"id", "W20"},
                                     {"certificate", "JCSS 0123-45"},
                                     {"mass", "20 kg"},
                                     {"due", Day(c.due)}}));
    EXPECT_EQ(At(JsonOf(o.out), "weight"), At(r, "weight"));
  } else {
    EXPECT_FALSE(r.contains("weight")) << r.dump();
  }
  // The record's message must be the very text shown to the user. The load command was not sent,
  // so there is no reply to keep.
  if (c.status == 2) {
    EXPECT_EQ(At(r, "message"), At(JsonOf(o.out), "error"));
    EXPECT_TRUE(At(r, "reply").is_null());
  }
}

// The check lines, then the calibration itself; the load argument +015000 appears unchanged after
// CL.
const Lines kLoaded = {"?", "U?", "V?", "D?", "SON", "CL+015000"};

// The limit lies between 0 and -1: a weight is still good on its due date and refused the day
// after. In NotRegistered, W20 is overdue on purpose: it is not the reference used, so its date
// must not stop the calibration, and the unknown reference earns only a warning.
INSTANTIATE_TEST_SUITE_P(Cases, LoadWithReference,
                         ::testing::Values(Loaded{"InDate", 30, "W20", 0, kLoaded, true, ""},
                                           Loaded{"DueToday", 0, "W20", 0, kLoaded, true, ""},
                                           Loaded{"OutOfDate", -1, "W20", 2, kCheck, true,
                                                  "was due for calibration on "},
                                           Loaded{
                                               "NotRegistered", -1, "JCSS 9999", 0, kLoaded, false,
                                               "the reference 'JCSS 9999' is not in the register"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Standards, OutOfDateRefusalNamesTheDueDate) {
  ASSERT_FALSE(StartSim({}, 2).empty());
  Run({"reference", "add", "W1", "--certificate", "C", "--mass", "1 kg", "--due", Day(-3)});
  const Outcome o = Run({"load", "+015000", "-p", "COM2", "--reference", "W1"});
  EXPECT_EQ(o.status, 2);
  // Day(-3) is the date given at registration, so the message must quote the register's date, not
  // today's.
  EXPECT_TRUE(Has(o.err, "W1 (certificate C) was due for calibration on " + Day(-3))) << o.err;
}

TEST_F(Standards, AssetIsRecordedOnEveryUnitCommandAndABadOneSendsNothing) {
  ASSERT_FALSE(StartSim({"--calibration-time", "50"}, 2).empty());
  for (const Lines& command : {Lines{"check"}, Lines{"read"}, Lines{"zero"}}) {
    // A copy, because the elements of the braced list are const.
    Lines args = command;
    args.insert(args.end(), {"-p", "COM2", "--asset", "資産-7"});
    const Outcome o = Run(args);
    EXPECT_EQ(o.status, 0) << Show(o);
  }
  std::vector<Json> records = Records();
  // One record per command, so none of the three skipped its own.
  ASSERT_EQ(records.size(), 3u);
  for (const Json& r : records) EXPECT_EQ(At(r, "asset"), "資産-7") << At(r, "operation");

  // Counted before the bad call and compared after it, since the three good commands have already
  // filled the trace. The tag below contains a real tab: the escape is \t, followed by "here".
  const std::size_t heard = ToolLines(SimTrace(2)).size();
  const Outcome bad = Run({"check", "-p", "COM2", "--asset", "tab\there"});
  EXPECT_EQ(bad.status, 2) << Show(bad);
  EXPECT_TRUE(Has(bad.err, "the asset tag has a control character")) << bad.err;
  EXPECT_EQ(ToolLines(SimTrace(2)).size(), heard);
  EXPECT_EQ(Records().size(), 3u);
  // history takes no --asset, so the option is refused there, not ignored.
  EXPECT_EQ(Run({"history", "--asset", "x"}).status, 2);
}

// A record line of a load calibration (or another operation) some days ago.
std::string Line(const char* operation, bool ok, int daysAgo, const char* detail,
                 const char* asset = nullptr) {
  // Goes back by whole 24-hour days from now. The time is then written in UTC with the
  // milliseconds fixed at .000.
  const auto when = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now() -
                                                                  std::chrono::days{daysAgo});
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  // The text takes 24 characters and the terminating null, so 32 is enough.
  char time[32];
  std::strftime(time, sizeof time, "%Y-%m-%dT%H:%M:%S.000Z", &utc);
  // The identifier is fixed, so without an asset the due list names the unit "NXR4/" plus the
  // detail, such as NXR4/S100.
  Json line{{"time", time},           {"program", "nxr4ctl"},
            {"operation", operation}, {"result", ok ? "ok" : "error"},
            {"identifier", "NXR4"},   {"detail", detail}};
  // Left out, not written as null, when there is no tag. With one, the tag becomes the unit's name
  // in the due list.
  if (asset != nullptr) line["asset"] = asset;
  // Each record is one JSON object on its own line, so callers can join several and count lines
  // from 1.
  return line.dump() + "\n";
}

// Only successful load calibrations count, and the latest one wins. S100: 180 - 100 = 80 days
// left; the failed try 2 days ago would have made it 178. QA-7: 30 - 40 = -10, overdue. S400: 20 -
// 10 = 10. S300 was only checked, so it has no date and counts as overdue.
TEST_F(Standards, DueListsEachUnitWithItsIntervalOverdueOnesMarked) {
  // An ofstream does not create folders. The temporary stream below closes at the end of its
  // statement, so the records are on disk before the first Run.
  fs::create_directories(RecordFile().parent_path());
  std::ofstream(RecordFile()) << Line("load", true, 300, "S100")         // 1
                              << Line("load", true, 100, "S100")         // 2
                              << Line("load", false, 2, "S100")          // 3: failed
                              << Line("load", true, 40, "S200", "QA-7")  // 4
                              << Line("check", true, 1, "S300")          // 5: never
                              << Line("load", true, 10, "S400");         // 6
  // The general interval, which S100 and S300 fall back on. The two after it override it for one
  // unit each, by asset tag or by identifier and detail.
  ASSERT_EQ(Run({"setting", "interval_days", "180"}).status, 0);
  ASSERT_EQ(Run({"setting", "interval_days", "30", "--for", "QA-7"}).status, 0);
  ASSERT_EQ(Run({"setting", "interval_days", "20", "--for", "NXR4/S400"}).status, 0);

  const Outcome all = Run({"due", "--json"});
  ASSERT_EQ(all.status, 0) << Show(all);
  const Json units = ArrayOf(all.out);
  // The order is part of the check: never calibrated first, then by days left, fewest first. line
  // and daysLeft are Json so that they can be null for a unit without a calibration.
  const struct {
    const char* unit;
    Json line;
    int interval;
    Json daysLeft;
    bool overdue;
  } expected[] = {
      {"NXR4/S300", nullptr, 180, nullptr, true},
      {"QA-7", 4, 30, -10, true},
      {"NXR4/S400", 6, 20, 10, false},
      {"NXR4/S100", 2, 180, 80, false},
  };
  ASSERT_EQ(units.size(), std::size(expected)) << all.out;
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const Json& u = units[i];
    const auto& e = expected[i];
    EXPECT_EQ(At(u, "unit"), e.unit) << i;
    EXPECT_EQ(At(u, "line"), e.line) << e.unit;
    EXPECT_EQ(At(u, "interval_days"), e.interval) << e.unit;
    EXPECT_EQ(At(u, "days_left"), e.daysLeft) << e.unit;
    EXPECT_EQ(At(u, "overdue"), e.overdue) << e.unit;
    // A unit never calibrated has null here, and get<int> would throw on it.
    if (e.daysLeft.is_number()) {
      EXPECT_EQ(At(u, "due"), Day(e.daysLeft.get<int>())) << e.unit;
    }
  }
  EXPECT_EQ(At(units[1], "asset"), "QA-7");

  // The limit is inclusive: S400 with exactly 10 days left is listed. Overdue and never calibrated
  // units stay in even with 0, which leaves QA-7 and S300.
  const Json soon = ArrayOf(Run({"due", "--within", "10", "--json"}).out);
  ASSERT_EQ(soon.size(), 3u);  // S100, 80 days off, is left out
  EXPECT_EQ(At(soon[2], "unit"), "NXR4/S400");
  EXPECT_EQ(ArrayOf(Run({"due", "--within", "0", "--json"}).out).size(), 2u);

  const Outcome table = Run({"due"});
  EXPECT_TRUE(Has(table.out, "QA-7")) << table.out;
  EXPECT_TRUE(Has(table.out, Day(-10) + "  -10        OVERDUE")) << table.out;
  EXPECT_TRUE(Has(table.out, "NEVER CALIBRATED")) << table.out;
  const Outcome csv = Run({"due", "--csv"});
  // The unit's name is its asset tag here, so the tag fills the first two columns; identifier and
  // detail follow.
  EXPECT_TRUE(Has(csv.out, "\r\nQA-7,QA-7,NXR4,S200,")) << csv.out;
  EXPECT_TRUE(Has(csv.out, ",30," + Day(-10) + ",-10,yes\r\n")) << csv.out;

  for (const Lines& bad : {Lines{"due", "--within", "soon"}, Lines{"due", "--within", "-1"},
                           Lines{"due", "--csv", "--json"}, Lines{"due", "-p", "COM1"}})
    EXPECT_EQ(Run(bad).status, 2) << bad.back();
}

// The steps build on each other: 365 is the value before anything is set, 90 for S100 leaves S200
// at 365, and removing it brings S100 back to 365.
TEST_F(Standards, SettingShowsSetsAndRefusesInWords) {
  const struct {
    Lines args;
    int status;
    const char* out;
    const char* err;
  } steps[] = {
      {{"setting", "interval_days"}, 0, "365\n", ""},
      {{"setting", "laboratory.name", "東京校正室"}, 0, "laboratory.name set to 東京校正室", ""},
      {{"setting", "interval_days", "90", "--for", "NXR4/S100"}, 0, "for NXR4/S100 set to 90", ""},
      {{"setting", "interval_days", "--for", "NXR4/S100"}, 0, "90\n", ""},
      {{"setting", "interval_days", "--for", "NXR4/S200"}, 0, "365\n", ""},
      {{"setting"}, 0, "interval_days --for NXR4/S100  90", ""},
      {{"setting", "interval_days", "0"}, 2, "", "the interval '0' is not whole days"},
      {{"setting", "interval_days", "1y"}, 2, "", "the interval '1y'"},
      {{"setting", "colour", "red"}, 2, "", "'colour' is not laboratory.name"},
      {{"setting", "laboratory.name", "x", "--for", "QA-1"}, 2, "", "--for goes only with"},
      {{"setting", "a", "b", "c"}, 2, "", "unexpected 'c'"},
      {{"setting", "--remove", "interval_days", "--for", "NXR4/S100"}, 0, "removed", ""},
      {{"setting", "interval_days", "--for", "NXR4/S100"}, 0, "365\n", ""},
  };
  for (const auto& s : steps) {
    const Outcome o = Run(s.args);
    EXPECT_EQ(o.status, s.status) << Show(o);
    EXPECT_TRUE(Has(o.out, s.out)) << Show(o);
    EXPECT_TRUE(Has(o.err, s.err)) << Show(o);
  }
  // The dotted name laboratory.name comes out as a nested object. The final 365 shows that neither
  // the refused values nor the removed override touched the general interval.
  Json shown = JsonOf(Run({"setting", "--json"}).out);
  EXPECT_EQ(At(At(shown, "laboratory"), "name"), "東京校正室");
  EXPECT_EQ(shown["interval_days"], 365);
}

// An asset tag or a certificate text is the user's: a spreadsheet opening the CSV must not
// run it as a formula.
TEST_F(Standards, CsvCellsOfFreeTextAreNoFormulas) {
  fs::create_directories(RecordFile().parent_path());
  std::ofstream(RecordFile()) << Line("load", true, 10, "S100", "=HYPERLINK(\"x\")");
  const Outcome due = Run({"due", "--csv"});
  ASSERT_EQ(due.status, 0) << Show(due);
  // The apostrophe goes in front of the text first, then the cell is quoted and its inner quotes
  // are doubled. It is needed twice because the tag is also the unit's name.
  EXPECT_TRUE(Has(due.out, "\r\n\"'=HYPERLINK(\"\"x\"\")\",\"'=HYPERLINK(\"\"x\"\")\",NXR4,S100,"))
      << due.out;

  ASSERT_EQ(
      Run({"reference", "add", "W1", "--certificate", "+1+2", "--mass", "1 kg", "--due", Day(30)})
          .status,
      0);
  // A leading plus is guarded like an equals sign. With no comma or quote inside, the cell needs
  // no quoting.
  EXPECT_EQ(Run({"reference", "list", "--csv"}).out,
            "id,certificate,mass,due,in_date\r\nW1,'+1+2,1 kg," + Day(30) + ",yes\r\n");
}

}  // namespace
}  // namespace ctltest
