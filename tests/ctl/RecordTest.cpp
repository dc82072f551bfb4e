// The calibration record of nxr4ctl's runs: one line per run that talked to a unit, with
// its facts; none for a run that sent nothing; exit 4 when the line cannot be written.
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <regex>
#include <thread>
#include <utility>

#include "CtlFixture.h"
#include "Version.h"

namespace ctltest {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using Keys = std::vector<std::pair<const char*, Json>>;

// The first list is taken by value, so shared constants such as kUnit can be extended without
// being changed.
Lines Plus(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A text value as itself, anything else (or nothing) as "".
std::string Str(const Json& value) {
  // A missing or mistyped field thus fails the comparison that uses it, where get would throw and
  // end the test.
  return value.is_string() ? value.get<std::string>() : "";
}

// The texts of an array; "" for any other value in it, nothing for no array.
Lines Strings(const Json& array) {
  Lines lines;
  if (!array.is_array()) return lines;
  // Each element keeps its place, so a stray number among the commands shows up as a difference
  // instead of vanishing from the list.
  for (const Json& v : array) lines.push_back(v.is_string() ? v.get<std::string>() : "");
  return lines;
}

// The decimal point is a number, the other two are texts: as a number, "005000" would lose its
// leading zeros and "4.7" could be printed differently.
Json SettingsObject(int decimalPoint, const char* rate, const char* fullScale) {
  return {{"decimal_point", decimalPoint}, {"rate_hz", rate}, {"full_scale", fullScale}};
}

// The detail comes back in kConfirmed, and the short calibration time keeps the zero and load rows
// quick.
const Lines kUnit = {"--detail", "T042", "--calibration-time", "50"};
// The table cannot know the real path, which lies under the fixture's Config(), so the test body
// swaps this word for it.
const char* const kBackup = "@backup";  // the test's backup file in the arguments

// One row of the table: how the simulator is started, what nxr4ctl is told to do, and what its
// record must then hold. Keys are compared for equality, while the names in none may be absent or
// null but must not carry a value.
struct Recorded {
  const char* name;
  Lines sim;
  Lines ctl;
  const char* file;  // the backup file's content before the run, or none
  int status;
  const char* operation;
  bool ok;
  const char* message;  // part of it on success; on failure it is the run's error
  const char* reply;    // none: null; all the unit sent, its CR too, as the window keeps it
  Keys keys;            // the operation's own
  Lines none;           // keys that must be missing or null
};

// GoogleTest finds this function through the namespace of Recorded, so it has to stay beside the
// type. Without it a failing row would be described by its raw bytes.
void PrintTo(const Recorded& c, std::ostream* os) {
  *os << c.name;
}

// Each row runs as a test with a fixture object of its own.
class RecordsOneLine : public CtlTest, public ::testing::WithParamInterface<Recorded> {};

// Runs the command once against a simulator on COM2 and then checks the record from three sides:
// against the row's expected values, against the run's own JSON output, and against the
// simulator's trace of what it received.
TEST_P(RecordsOneLine, WithTheRunsFacts) {
  const Recorded& c = GetParam();
  const std::string device = StartSim(c.sim, 2);
  ASSERT_FALSE(device.empty());
  const fs::path backup = Config() / "unit.json";
  // Written only for rows that restore; for a backup the run has to make the file itself. The
  // temporary stream closes here, before nxr4ctl starts.
  if (c.file != nullptr) std::ofstream(backup) << c.file;
  Lines args = {"--json", "-p", "COM2"};
  // Compares the text, not the pointer, because a is a std::string.
  for (const std::string& a : c.ctl) args.push_back(a == kBackup ? backup.string() : a);
  const Outcome o = Run(args);
  ASSERT_EQ(o.status, c.status) << Show(o);
  Json output = JsonOf(o.out);

  std::vector<Json> records = Records();
  // ASSERT, because front() on an empty list is undefined.
  ASSERT_EQ(records.size(), 1u);
  const Json& r = records.front();
  const std::string line = r.dump();
  // A missing time becomes "" and fails the pattern. Exactly three decimals and the closing Z are
  // required, which keeps every time equally long and in UTC.
  EXPECT_TRUE(std::regex_match(Str(At(r, "time")),
                               std::regex(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)")))
      << line;
  EXPECT_EQ(At(r, "program"), "nxr4ctl");
  EXPECT_EQ(At(r, "version"), nxr4::kVersion);
  // These depend on the machine, so they need only be present.
  EXPECT_FALSE(Str(At(r, "user")).empty()) << line;
  EXPECT_FALSE(Str(At(r, "host")).empty()) << line;
  EXPECT_EQ(At(r, "operation"), c.operation);
  EXPECT_EQ(At(r, "result"), c.ok ? "ok" : "error");
  const std::string message = Str(At(r, "message"));
  // On failure the record and the JSON output must carry the very same sentence; the partial match
  // below then pins what it says.
  if (!c.ok) {
    EXPECT_EQ(At(r, "message"), At(output, "error")) << line;
  }
  EXPECT_NE(message.find(c.message), std::string::npos) << line;
  EXPECT_EQ(At(r, "port"), "COM2");
  // The record holds both the COM name and the device that the port map entry leads to.
  EXPECT_EQ(At(r, "device"), device);
  EXPECT_TRUE(At(r, "by_id").is_null()) << line;  // a pseudo-terminal has none
  // No row passes --speed, so this is the speed used by default.
  EXPECT_EQ(At(r, "speed"), 115200);
  // Equality with the trace holds because the simulator hears everything sent at its speed. When
  // other speeds are tried first, the record is longer than the trace, as the test with --speed
  // auto shows.
  EXPECT_EQ(Strings(At(r, "commands")), ToolLines(SimTrace(2))) << line;
  // Null and "" mean different things: null when there is no faulty answer to keep, "" when the
  // unit sent nothing at all, as in check_silent.
  if (c.reply == nullptr) {
    EXPECT_TRUE(At(r, "reply").is_null()) << line;
  } else {
    // In the table "\\x0D" is four visible characters, a backslash followed by x0D, not a carriage
    // return.
    EXPECT_EQ(At(r, "reply"), c.reply) << line;
  }
  // The type test comes first, since indexing a const object by an absent key is undefined and get
  // would throw for a text.
  EXPECT_TRUE(At(r, "duration_ms").is_number() && r["duration_ms"].get<double>() >= 0) << line;
  for (const auto& [key, value] : c.keys) EXPECT_EQ(At(r, key), value) << key << "\n" << line;
  // No row passes --operator or --reference, so both are added to every row's list. The contains
  // test must come before the index, because r is const.
  for (const std::string& key : Plus(c.none, {"operator", "reference"}))
    EXPECT_TRUE(!r.contains(key) || r[key].is_null()) << key << "\n" << line;
}

// What nxr4ctl sends to confirm the unit, before the commands of the operation itself.
const Lines kCheck = {"?", "U?", "V?"};
// Expected as soon as the connection check has passed, also in rows where a later command fails.
// T042 is the detail given in kUnit.
const Keys kConfirmed = {{"identifier", "NXR4"}, {"detail", "T042"}};
// The content of a backup file; restore_is_a_write expects these same three values in its record.
const char* const kSaved = R"({"decimal_point": 2, "rate_hz": "800", "full_scale": "123456"})";
// The full scale is given without padding, while the record must show it with six digits: 5000
// becomes "005000".
const Lines kWriteFive = {"write", "--full-scale", "5000", "--decimal-point", "5", "--rate", "4.7"};

// The counterpart of Plus for expected keys; it also works on a copy, so kConfirmed stays as it
// is.
Keys With(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Several rows work as pairs around one rule. Settings are recorded once they have been sent: a
// unit refusing CFG leaves them in the record, while one refusing SON, which comes earlier, leaves
// none. A load of +050000 equals the full scale of 050000 and passes; +050001 is one above it and
// ends with status 2. Backup and restore appear under the operations read and write.
INSTANTIATE_TEST_SUITE_P(
    EachOperation, RecordsOneLine,
    ::testing::Values(Recorded{"check_ok",
                               kUnit,
                               {"check"},
                               nullptr,
                               0,
                               "check",
                               true,
                               "NXR4 unit confirmed on COM2",
                               nullptr,
                               kConfirmed,
                               {"settings", "load", "full_scale"}},
                      Recorded{"check_silent",
                               {"--fault", "silent"},
                               {"check"},
                               nullptr,
                               1,
                               "check",
                               false,
                               "no answer to \"?\"",
                               "",
                               {},
                               {"identifier", "detail", "settings"}},
                      Recorded{"read_ok",
                               Plus(kUnit, {"--decimal-point", "3", "--rate", "A", "--full-scale",
                                            "12345"}),
                               {"read"},
                               nullptr,
                               0,
                               "read",
                               true,
                               "full scale: 012345",
                               nullptr,
                               With(kConfirmed, {{"settings", SettingsObject(3, "960", "012345")}}),
                               {"load", "before"}},
                      Recorded{"read_rate_garbled",
                               Plus(kUnit, {"--reply", "F?=F:"}),
                               {"read"},
                               nullptr,
                               1,
                               "read",
                               false,
                               "rate error",
                               "F:\\x0D",
                               kConfirmed,
                               {"settings"}},
                      Recorded{"write_ok",
                               kUnit,
                               kWriteFive,
                               nullptr,
                               0,
                               "write",
                               true,
                               "settings written",
                               nullptr,
                               With(kConfirmed, {{"settings", SettingsObject(5, "4.7", "005000")}}),
                               {"before", "load"}},
                      // The settings as they were sent, although the unit refused them.
                      Recorded{"write_refused_by_the_unit",
                               Plus(kUnit, {"--reply", "CFG*=NG"}),
                               kWriteFive,
                               nullptr,
                               1,
                               "write",
                               false,
                               "write command error (2)",
                               "NG\\x0D",
                               With(kConfirmed, {{"settings", SettingsObject(5, "4.7", "005000")}}),
                               {"before"}},
                      Recorded{"zero_ok",
                               kUnit,
                               {"zero"},
                               nullptr,
                               0,
                               "zero",
                               true,
                               "zero calibration done",
                               nullptr,
                               kConfirmed,
                               {"settings", "load"}},
                      Recorded{"zero_ng",
                               Plus(kUnit, {"--fault", "ng-cal"}),
                               {"zero"},
                               nullptr,
                               1,
                               "zero",
                               false,
                               "zero calibration error",
                               "NG\\x0D",
                               kConfirmed,
                               {"settings"}},
                      Recorded{"load_ok",
                               kUnit,
                               {"load", "+050000"},
                               nullptr,
                               0,
                               "load",
                               true,
                               "load calibration done",
                               nullptr,
                               With(kConfirmed, {{"load", "+050000"}, {"full_scale", "050000"}}),
                               {"settings"}},
                      Recorded{"load_ng",
                               Plus(kUnit, {"--fault", "ng-cal"}),
                               {"load", "-010000"},
                               nullptr,
                               1,
                               "load",
                               false,
                               "load calibration error",
                               "NG\\x0D",
                               With(kConfirmed, {{"load", "-010000"}, {"full_scale", "050000"}}),
                               {"settings"}},
                      // Refused by the tool after the unit told its full scale: recorded, and the
                      // unit's good answer is no reply "instead".
                      Recorded{"load_above_full_scale",
                               kUnit,
                               {"load", "+050001"},
                               nullptr,
                               2,
                               "load",
                               false,
                               "exceeds the full scale",
                               nullptr,
                               With(kConfirmed, {{"load", "+050001"}, {"full_scale", "050000"}}),
                               {"settings"}},
                      Recorded{"backup_is_a_read",
                               Plus(kUnit, {"--full-scale", "20000"}),
                               {"backup", kBackup},
                               nullptr,
                               0,
                               "read",
                               true,
                               "saved in",
                               nullptr,
                               With(kConfirmed, {{"settings", SettingsObject(0, "50", "020000")}}),
                               {"load"}},
                      Recorded{"backup_unit_silent_on_dp",
                               Plus(kUnit, {"--reply", "DP?="}),
                               {"backup", kBackup},
                               nullptr,
                               1,
                               "read",
                               false,
                               "error reading the decimal point",
                               "",
                               kConfirmed,
                               {"settings"}},
                      Recorded{"restore_is_a_write",
                               kUnit,
                               {"restore", kBackup},
                               kSaved,
                               0,
                               "write",
                               true,
                               "settings written",
                               nullptr,
                               With(kConfirmed, {{"settings", SettingsObject(2, "800", "123456")}}),
                               {"before"}},
                      Recorded{"restore_refused_by_the_unit",
                               Plus(kUnit, {"--reply", "SON=NG"}),
                               {"restore", kBackup},
                               kSaved,
                               1,
                               "write",
                               false,
                               "write command error (1)",
                               "NG\\x0D",
                               kConfirmed,
                               {"settings"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The unit runs at 57600 and the tool must find that speed by itself, so the record has to tell
// the speed that worked from those that were only tried.
TEST_F(CtlTest, RecordKeepsOperatorReferenceAndTheSpeedTheUnitAnsweredAt) {
  ASSERT_FALSE(StartSim({"--speed", "57600", "--calibration-time", "50"}, 2).empty());
  // The comma, the quotes and the line break must come back unchanged. A line break written as it
  // is would split the record into two lines, so it has to be escaped.
  const Outcome o = Run({"zero", "--speed", "auto", "-p", "COM2", "--operator", "Sato, \"Ken\"",
                         "--reference", "DAkkS 0815,\nweight 20 kg"});
  ASSERT_EQ(o.status, 0) << Show(o);
  std::vector<Json> records = Records();
  ASSERT_EQ(records.size(), 1u);
  const Json& r = records.front();
  EXPECT_EQ(At(r, "operator"), "Sato, \"Ken\"");
  EXPECT_EQ(At(r, "reference"), "DAkkS 0815,\nweight 20 kg");
  EXPECT_EQ(At(r, "speed"), 57600);
  // No --detail was given to the simulator, so this is its own default.
  EXPECT_EQ(At(r, "detail"), "S100");
  // Everything sent, the tries at 115200 first; the unit heard only the ones at its speed.
  const Lines commands = Strings(At(r, "commands"));
  // The connection check followed by the two commands of a zero calibration, five in all.
  const Lines heard = Plus(kCheck, {"SON", "CZ"});
  EXPECT_EQ(ToolLines(SimTrace(2)), heard);
  // Strictly more, since the tries at the wrong speed count as sent. It is an ASSERT because the
  // iterator below steps back five places from the end and must not pass the beginning.
  ASSERT_GT(commands.size(), heard.size());
  EXPECT_EQ(commands.front(), "?");
  // The cast makes the count signed before it is negated. Only the tail is compared, so the number
  // of failed tries may change freely.
  EXPECT_EQ(Lines(commands.end() - static_cast<long>(heard.size()), commands.end()), heard);
}

// Covers three ways to leave no record: being told not to with --no-record, failing before
// anything is sent, and commands that are not recorded at all.
TEST_F(CtlTest, RunsThatSendNothingOrAreNotRecordedLeaveNoLine) {
  ASSERT_FALSE(StartSim({"--fault", "ng-cal", "--calibration-time", "10"}, 2).empty());
  // Cut off after the comma, so it is not valid JSON and restore must refuse it before it sends
  // anything.
  std::ofstream(Config() / "broken.json") << "{\"decimal_point\": 2,";
  const struct {
    Lines args;
    int status;
  } cases[] = {
      {{"check", "-p", "COM2", "--no-record"}, 0},
      {{"--no-record", "zero", "-p", "COM2"}, 1},
      {{"write", "-p", "COM2", "--full-scale", "4999", "--decimal-point", "0", "--rate", "960"}, 2},
      {{"load", "-p", "COM2", "0050000"}, 2},
      {{"restore", (Config() / "broken.json").string(), "-p", "COM2"}, 2},
      {{"check", "-p", "/dev/nxr4-no-such-adapter"}, 3},
      {{"ports"}, 0},
      {{"map", "COM7", "/dev/null"}, 0},
      {{"history"}, 0},
  };
  for (const auto& c : cases) {
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.status, c.status) << c.args.front() << "\n" << Show(o);
    // Checked after each run, so the command that wrote a line is the one named in the failure.
    EXPECT_FALSE(fs::exists(RecordFile())) << c.args.front() << "\n" << Show(o);
  }
  // Only the runs with --no-record reached the unit.
  EXPECT_EQ(ToolLines(SimTrace(2)), Plus(kCheck, Plus(kCheck, {"SON", "CZ"})));
}

// Two scripts calibrating their own units at the same moment: every run's line whole.
TEST_F(CtlTest, TwoScriptsRecordingAtOnceLeaveEveryLineWhole) {
  ASSERT_FALSE(StartSim({"--detail", "A001"}, 2).empty());
  ASSERT_FALSE(StartSim({"--detail", "B002"}, 3).empty());
  // Per script, so 60 records are expected in total.
  constexpr int kRuns = 30;
  // Each thread fills a vector of its own, so the results need no lock. Within a script the runs
  // follow one another, so a port is used by one run at a time; what the two scripts share is the
  // record file.
  auto script = [this](const char* port, std::vector<int>& statuses) {
    for (int i = 0; i < kRuns; ++i) statuses.push_back(Run({"read", "-p", port}).status);
  };
  std::vector<int> first, second;
  {
    // std::ref is needed because a thread copies its arguments, and the copy could not bind to the
    // reference parameter. Both threads are joined at the closing brace, before the vectors are
    // read.
    std::jthread a(script, "COM2", std::ref(first));
    std::jthread b(script, "COM3", std::ref(second));
  }
  // Comparing whole vectors shows which run failed and with what status.
  EXPECT_EQ(first, std::vector<int>(kRuns, 0));
  EXPECT_EQ(second, std::vector<int>(kRuns, 0));
  std::vector<Json> records = Records();  // each line must be a JSON object
  ASSERT_EQ(records.size(), 2u * kRuns);
  int a001 = 0;
  for (const Json& r : records) {
    EXPECT_EQ(At(r, "result"), "ok");
    EXPECT_EQ(At(At(r, "settings"), "full_scale"), "050000");
    if (At(r, "detail") == "A001") ++a001;
  }
  // With 60 records in all, 30 from A001 leave 30 for the other unit, so neither script lost a
  // line to the other.
  EXPECT_EQ(a001, kRuns);
}

// A small tmpfs on the record's folder, filled up: in a mount namespace of this test's own,
// which the runs of nxr4ctl share. Only root may mount; the case is skipped otherwise.
bool fullDiskSkipped = false;
// Has the same signature as the lambdas in the table below, which also recognises this row by the
// function's address.
void FullDisk(const fs::path& folder) {
  fs::create_directories(folder);
  // The conditions run in this order and stop at the first failure. The mount tree must be made
  // private before the tmpfs is mounted, because a new namespace may still share mount events with
  // the old one and the small disk would then appear outside the test.
  fullDiskSkipped = ::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0 ||
                    ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                    ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=16k") != 0;
  if (fullDiskSkipped) return;
  std::ofstream filler(folder / "filler", std::ios::binary);
  const std::string block(4096, 'x');
  // Each block is flushed so that a full disk is noticed at once: the failed flush makes the next
  // write fail and ends the loop. The limit of 64 blocks is 256 KiB, far more than the 16 KiB
  // available, and keeps the loop finite in any case.
  for (int i = 0; i < 64 && filler.write(block.data(), block.size()); ++i) filler.flush();
}

// The record cannot be written: the run's output stays its own, stderr names the file and
// the cause, and only a run that went well changes its status (to 4).
TEST_F(CtlTest, UnwritableRecordEndsWithFourAndSaysWhy) {
  // COM2 serves the runs that succeed, COM3 the one that must fail for a reason of its own.
  ASSERT_FALSE(StartSim({"--detail", "T042"}, 2).empty());
  ASSERT_FALSE(StartSim({"--fault", "silent"}, 3).empty());
  // The same read without a record gives the output that the later runs are compared with,
  // character for character.
  const Outcome reference = Run({"read", "-p", "COM2", "--no-record"});
  ASSERT_EQ(reference.status, 0) << Show(reference);
  const fs::path data = Config() / "data";
  const fs::path folder = data / "nxr4cal";

  const struct {
    const char* name;
    // A plain function pointer: lambdas without captures convert to it, and it can be compared
    // with FullDisk.
    void (*make)(const fs::path& folder);
    const char* cause;
  } cases[] = {
      {"a file where the folder should be",
       [](const fs::path& f) { std::ofstream(f) << "not a folder\n"; }, "ENOTDIR"},
      // Where a line would be lost: written into a pipe nobody reads, or a device.
      {"a FIFO where the file should be",
       [](const fs::path& f) {
         // Opening a FIFO for writing normally blocks until somebody reads, so the run must look
         // at the file's type instead of just opening it.
         fs::create_directories(f);
         ::mkfifo((f / "records.jsonl").c_str(), 0600);
       },
       "a FIFO (named pipe), not a regular file"},
      {"a device where the file should be",
       [](const fs::path& f) {
         // Writing to /dev/full fails with ENOSPC, yet the expected cause is the file's type: the
         // record is refused for being a device, not for a failed write.
         fs::create_directories(f);
         fs::create_symlink("/dev/full", f / "records.jsonl");
       },
       "a device, not a regular file"},
      {"a full disk", FullDisk, "ENOSPC"},
  };
  for (const auto& c : cases) {
    // A mounted folder cannot be removed, so the tmpfs has to go before remove_all. The filler is
    // there only if the mount succeeded, which makes it the sign to go by.
    if (fs::exists(folder / "filler")) ::umount(folder.c_str());
    fs::remove_all(data);
    // The folder above must exist, because the first case puts a plain file directly into it and a
    // stream creates no folders.
    fs::create_directories(data);
    c.make(folder);
    // Only this row is passed over; the others need no root and have still been checked.
    if (c.make == FullDisk && fullDiskSkipped) {
      std::cout << "[ SKIPPED  ] " << c.name << ": mounting a small tmpfs needs root\n";
      continue;
    }
    const std::string says = "nxr4ctl: cannot write the record " + RecordFile().string() + ": ";

    const Outcome plain = Run({"read", "-p", "COM2"});
    EXPECT_EQ(plain.status, 4) << c.name << "\n" << Show(plain);
    // The trouble with the record must not leak into stdout, where a script reads the result.
    EXPECT_EQ(plain.out, reference.out) << c.name;
    EXPECT_NE(plain.err.find(says + c.cause), std::string::npos) << c.name << "\n" << plain.err;

    const Outcome json = Run({"read", "-p", "COM2", "--json"});
    EXPECT_EQ(json.status, 4) << c.name << "\n" << Show(json);
    Json object = JsonOf(json.out);
    // The reading itself went well, so ok stays true while exit carries the 4.
    EXPECT_EQ(object["ok"], true) << json.out;
    EXPECT_EQ(object["exit"], 4) << json.out;
    EXPECT_EQ(object["full_scale"], "050000") << json.out;
    EXPECT_NE(json.err.find(says + c.cause), std::string::npos) << c.name << "\n" << json.err;

    // A failed run keeps its own status and its own message.
    const Outcome failed = Run({"check", "-p", "COM3"});
    // The silent unit's status 1 takes precedence over the 4, and stderr has to show both the
    // run's own error and the one about the record.
    EXPECT_EQ(failed.status, 1) << c.name << "\n" << Show(failed);
    EXPECT_NE(failed.err.find("the unit did not confirm"), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find(says + c.cause), std::string::npos) << c.name << "\n" << failed.err;
  }
  // The full disk is the last row, so its tmpfs is still mounted when the loop ends and would keep
  // the folder from being removed.
  if (fs::exists(folder / "filler")) ::umount(folder.c_str());
}

}  // namespace
}  // namespace ctltest
