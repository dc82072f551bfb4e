// nxr4ctl.exe against nxr4-sim on the Wine prefix's COM ports: each command's JSON and the
// unit's side of it, the unit's faults, values refused before anything is sent, and the
// ports that do not open.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>

#include "UnitCases.h"
#include "WineCtl.h"

namespace winctl {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

using ctlcases::kCheck;

// The first list is taken by value, so a shared one such as kCheck is not changed by the append.
Lines Plus(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Each entry of kSuccesses gives the simulator's options, the command to run, the JSON values
// expected and the lines the unit must have received.
class ExeSucceeds : public WinCtlTest, public ::testing::WithParamInterface<ctlcases::Success> {};

TEST_P(ExeSucceeds, WithItsJsonAndExactlyItsExchanges) {
  const ctlcases::Success& c = GetParam();
  // An empty result from StartSim means there is no simulator to talk to, so the test stops here.
  ASSERT_FALSE(StartSim(c.sim, 12).empty());
  Lines args = {"--json", "-p", "COM12"};
  args.insert(args.end(), c.ctl.begin(), c.ctl.end());
  const Outcome o = Run(args);
  ASSERT_EQ(o.status, 0) << Show(o);
  // Not const on purpose: indexing a missing key then yields null, which fails the comparison
  // below, whereas on a const object it is not allowed.
  Json json = JsonOf(o.out);
  ASSERT_TRUE(json.is_object()) << o.out;
  EXPECT_EQ(json["ok"], true);
  EXPECT_EQ(json["port"], "COM12");
  EXPECT_EQ(json["device"], R"(\\.\COM12)");
  EXPECT_EQ(json["identifier"], "NXR4");
  EXPECT_EQ(json["detail"], "T042");
  // 115200 is the speed expected unless the case lists its own; the loop below then overwrites it.
  Json expected = {{"speed", 115200}};
  for (const auto& [key, value] : c.json) expected[key] = value;
  for (const auto& [key, value] : expected.items()) EXPECT_EQ(json[key], value) << key;
  // The whole list is compared, so an extra or repeated exchange fails as surely as a missing one.
  EXPECT_EQ(ToolLines(SimTrace(12)), c.sent);
  EXPECT_TRUE(o.err.empty()) << o.err;
}

INSTANTIATE_TEST_SUITE_P(Commands, ExeSucceeds, ::testing::ValuesIn(ctlcases::kSuccesses),
                         [](const auto& info) { return std::string(info.param.name); });

// Shared by two suites: faults on the unit's side and values the program refuses. Both need a
// nonzero status, the same number in the JSON, and a known list of lines sent.
class ExeFails : public WinCtlTest, public ::testing::WithParamInterface<ctlcases::Failure> {};

TEST_P(ExeFails, WithItsStatusAndCauseAndNothingMoreSent) {
  const ctlcases::Failure& c = GetParam();
  ASSERT_FALSE(StartSim(c.sim, 3).empty());
  Lines args = {"-p", "COM3", "--json"};
  args.insert(args.end(), c.ctl.begin(), c.ctl.end());
  const Outcome o = Run(args);
  EXPECT_EQ(o.status, c.status) << Show(o);
  Json json = JsonOf(o.out);
  ASSERT_TRUE(json.is_object()) << Show(o);
  EXPECT_EQ(json["ok"], false);
  EXPECT_EQ(json["exit"], c.status);
  // A missing error reads as an empty string, so it shows up as a failed search and not as an
  // exception.
  EXPECT_NE(json.value("error", "").find(c.error), std::string::npos) << o.out;
  // Checks that the program stopped where the case says, with no further command after the fault.
  EXPECT_EQ(ToolLines(SimTrace(3)), c.sent);
}

INSTANTIATE_TEST_SUITE_P(UnitSide, ExeFails, ::testing::ValuesIn(ctlcases::kUnitFaults),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Refused, ExeFails, ::testing::ValuesIn(ctlcases::kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WinCtlTest, AutoSpeedFindsUnitsAtTheSlowerSpeeds) {
  const struct {
    int com;
    int speed;
  } units[] = {{5, 57600}, {6, 38400}};
  // Both units are up before the first read, each on its own port, so neither result depends on
  // the other's run.
  for (const auto& u : units)
    ASSERT_FALSE(StartSim({"--speed", std::to_string(u.speed)}, u.com).empty());
  for (const auto& u : units) {
    const std::string port = "COM" + std::to_string(u.com);
    const Outcome o = Run({"--speed", "auto", "read", "--json", "-p", port});
    ASSERT_EQ(o.status, 0) << port << "\n" << Show(o);
    EXPECT_EQ(JsonOf(o.out)["speed"], u.speed) << port;
    // The trace must hold the check and the three reads once and nothing else; tries at a wrong
    // speed must not show up as commands the unit understood.
    EXPECT_EQ(ToolLines(SimTrace(u.com)), Plus(kCheck, {"DP?", "F?", "D?"})) << port;
  }
}

// A reply cut off by the unit's line going away ends by its limit; the next run opens the
// port anew and gets through.
TEST_F(WinCtlTest, HangUpMidReplyEndsByItsLimitAndTheNextRunGetsThrough) {
  // The fault stays on for the whole test, so no run can succeed. The later runs are judged by how
  // they fail.
  ASSERT_FALSE(StartSim({"--fault", "hang-up", "--down-time", "300"}, 4).empty());
  const Outcome cut = Run({"check", "-p", "COM4", "--json"});
  EXPECT_EQ(cut.status, 1) << Show(cut);
  std::string after;
  // A run may come while the line is still down and fail to open the port, so up to three are
  // allowed. The first that reports a partial reply ends the loop.
  for (int attempt = 0; attempt < 3 && after.empty(); ++attempt) {
    const Outcome again = Run({"check", "-p", "COM4", "--json"});
    // Each exchange is cut again; what matters is that the port opened and a reply came.
    if (again.status == 1 &&
        JsonOf(again.out)["error"].get<std::string>().find("got only") != std::string::npos)
      after = again.out;
  }
  EXPECT_FALSE(after.empty()) << "no later run opened the port again and got half a reply";
}

TEST_F(WinCtlTest, PortsThatDoNotOpenEndWithThreeNamingThePort) {
  // This unit is never addressed. Its empty trace at the end shows that a port that fails to open
  // does not make the program turn to another one.
  ASSERT_FALSE(StartSim({}, 2).empty());
  // A COM entry that Windows refuses to open, as it does a port another program holds.
  fs::create_directories(scratch_.Path() / "folder");
  fs::create_symlink(scratch_.Path() / "folder", DosDevice(8));
  // COM9 has no entry in the prefix at all, while COM8 has one that cannot be opened. Both end
  // with 3, but the user must be told different causes.
  const struct {
    const char* port;
    const char* cause;
  } cases[] = {
      {"COM9", "no such device: COM9 (check the cable, and the COM number in Device Manager)"},
      {"COM8", "another program is using COM8 (end that program)"},
  };
  for (const auto& c : cases) {
    const Outcome o = Run({"check", "--json", "--port", c.port});
    EXPECT_EQ(o.status, 3) << c.port << "\n" << Show(o);
    const Json json = JsonOf(o.out);
    ASSERT_TRUE(json.is_object()) << Show(o);
    const std::string error = json["error"];
    EXPECT_NE(error.find(std::string("cannot open ") + c.port), std::string::npos) << error;
    EXPECT_NE(error.find(c.cause), std::string::npos) << error;
  }
  EXPECT_TRUE(ToolLines(SimTrace(2)).empty());
}

// A folder given for the port is no serial port; a trace that cannot be written is said
// once and a run that went well ends with 4.
TEST_F(WinCtlTest, AFolderIsNoPortAndAnUnwritableTraceEndsWithFour) {
  ASSERT_FALSE(StartSim({}, 2).empty());
  const Outcome folder = Run({"check", "-p", R"(C:\windows)"});
  EXPECT_EQ(folder.status, 3) << Show(folder);
  EXPECT_NE(folder.err.find(R"(not a serial port: C:\windows (check the COM number))"),
            std::string::npos)
      << Show(folder);
  // A folder fails to open much as a busy port does, so the message must not blame another
  // program.
  EXPECT_EQ(folder.err.find("is using"), std::string::npos) << Show(folder);

  // Z: is Wine's name for the Unix root, so this is /dev/full, which opens normally and fails
  // every write for want of space. The failure therefore comes after the run has begun.
  const Outcome traced = Run({"read", "-p", "COM2", "--trace", R"(Z:\dev\full)"});
  EXPECT_EQ(traced.status, 4) << Show(traced);
  // The reading itself must still be printed in full; only the status tells of the lost trace.
  EXPECT_NE(traced.out.find("full scale: 050000"), std::string::npos) << Show(traced);
  const std::string says = R"(cannot write the trace file Z:\dev\full: No space left on device)";
  // The second search starts one character after the first hit, so it finds only a repeat. The
  // read makes several exchanges, and each could have complained again.
  const std::size_t first = traced.err.find(says);
  EXPECT_NE(first, std::string::npos) << Show(traced);
  EXPECT_EQ(traced.err.find(says, first + 1), std::string::npos) << Show(traced);
}

TEST_F(WinCtlTest, BackupAndRestoreThroughAJapaneseFileName) {
  // All three settings are given so that they can be recognised later: rate 7 reads back as 200
  // and full scale 20000 as 020000.
  ASSERT_FALSE(
      StartSim({"--decimal-point", "1", "--rate", "7", "--full-scale", "20000"}, 2).empty());
  const fs::path folder = scratch_.Path() / "バックアップ";
  fs::create_directories(folder);
  const fs::path file = folder / "校正前.json";
  const Outcome backup = Run({"backup", WindowsPath(file), "-p", "COM2", "--json"});
  ASSERT_EQ(backup.status, 0) << Show(backup);
  ASSERT_TRUE(fs::exists(file)) << "the backup is not where its Unicode name says";
  std::ifstream in(file);
  const Json saved = Json::parse(in, nullptr, false);
  EXPECT_EQ(saved["full_scale"], "020000");
  EXPECT_EQ(saved["device"], R"(\\.\COM2)");

  // Moves all three settings away from the saved ones; otherwise a restore that did nothing would
  // pass the checks below.
  ASSERT_EQ(Run({"write", "-p", "COM2", "--full-scale", "300000", "--decimal-point", "4", "--rate",
                 "4.7"})
                .status,
            0);
  const Outcome restore = Run({"restore", WindowsPath(file), "-p", "COM2", "--json"});
  ASSERT_EQ(restore.status, 0) << Show(restore);
  // Asks the unit again with a separate read, so the result does not rest on what restore says of
  // itself.
  const Json back = JsonOf(Run({"read", "-p", "COM2", "--json"}).out);
  EXPECT_EQ(back["decimal_point"], 1);
  EXPECT_EQ(back["rate_hz"], "200");
  EXPECT_EQ(back["full_scale"], "020000");

  // Saved over: the old file is replaced whole, and no temporary is left beside it.
  ASSERT_EQ(Run({"backup", WindowsPath(file), "-p", "COM2"}).status, 0);
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().filename());
  EXPECT_EQ(files, std::vector<std::string>{file.filename()});
}

// nxr4ctl.exe holds a backup file to the same strict reading as on Linux, and keeps an old
// backup when what the unit sent could not be restored.
TEST_F(WinCtlTest, HostileBackupFilesAreRefusedAndAGoodBackupKept) {
  ASSERT_FALSE(StartSim({"--full-scale", "20000"}, 2).empty());
  // A second unit whose answer to D? has letters among its digits, used further down for the
  // backup that must fail.
  ASSERT_FALSE(StartSim({"--reply", "D?=05X0X0"}, 3).empty());
  // A complete set of good values, so a case built on it is refused for its one defect and not for
  // a missing key.
  const std::string three = R"("decimal_point":0,"rate_hz":"960","full_scale":"050000")";
  const struct {
    const char* name;
    // A std::string and not a char pointer, since one case has a NUL in the middle and a pointer
    // would lose all that follows it.
    std::string content;
    const char* says;
  } cases[] = {
      {"twice.json", "{" + three + R"(,"full_scale":"500000"})",
       "is not a backup: the key \"full_scale\" is there twice"},
      // Not "nul.json": that names the NUL device on Windows.
      {"zero-byte.json", "{" + three + "}" + std::string(1, '\0') + R"({"full_scale":"500000"})",
       "is not a backup: a NUL byte at byte 58"},
      {"latin1.json", "{" + three + ",\"detail\":\"Gr\xFC\xDF\"}",
       "is not a backup: not UTF-8 text"},
      {"huge.json", "{" + three + std::string(64 * 1024, ' ') + "}", "larger than 64 KiB"},
      {"escape.json", R"({"decimal_point":0,"rate_hz":"\u001b[2J","full_scale":"050000"})",
       "rate '\\x1B[2J' is not one of"},
  };
  for (const auto& c : cases) {
    const fs::path file = scratch_.Path() / c.name;
    // The stream is a temporary, closed at the end of this statement, so the content is on disk
    // before the program reads it.
    std::ofstream(file, std::ios::binary) << c.content;
    const Outcome o = Run({"restore", WindowsPath(file), "-p", "COM2"});
    EXPECT_EQ(o.status, 2) << c.name << "\n" << Show(o);
    EXPECT_NE(o.err.find(c.says), std::string::npos) << c.name << "\n" << o.err;
    EXPECT_NE(o.err.find(c.name), std::string::npos) << "the file is named: " << o.err;
    // The file's text is quoted in the message, and a raw ESC would let it control the terminal.
    // It must appear only in its written form, \x1B.
    EXPECT_EQ(o.err.find('\x1B'), std::string::npos) << o.err;
  }
  // Neither a folder nor a device is read; NUL would give nothing, CON wait for a key.
  for (const std::string& special : {WindowsPath(scratch_.Path()), std::string("NUL")}) {
    const Outcome o = Run({"restore", special, "-p", "COM2"});
    EXPECT_EQ(o.status, 2) << special << "\n" << Show(o);
    EXPECT_NE(o.err.find("not a regular file"), std::string::npos) << o.err;
  }
  // Covers every refusal above: the files were turned down before the unit was sent anything. It
  // has to come before the backup below, which does talk to this unit.
  EXPECT_TRUE(ToolLines(SimTrace(2)).empty());

  const fs::path file = scratch_.Path() / "unit.json";
  ASSERT_EQ(Run({"backup", WindowsPath(file), "-p", "COM2"}).status, 0);
  std::ifstream in(file, std::ios::binary);
  // The extra parentheses around the first argument keep this from being read as the declaration
  // of a function.
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Same file as the good backup, but from the unit with the bad answer, so a program that wrote
  // first and checked later would destroy it.
  const Outcome garbled = Run({"backup", WindowsPath(file), "-p", "COM3"});
  EXPECT_EQ(garbled.status, 1) << Show(garbled);
  EXPECT_NE(garbled.err.find("\"D?\" answered \"05X0X0\", which restore would refuse"),
            std::string::npos)
      << garbled.err;
  // A new stream is needed to see the file as it is now; the first one has already been read to
  // its end.
  std::ifstream again(file, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()),
            good);
  const Outcome device = Run({"backup", "NUL", "-p", "COM2"});
  EXPECT_EQ(device.status, 2) << Show(device);
  EXPECT_NE(device.err.find("cannot write NUL: a device, not a regular file"), std::string::npos)
      << device.err;
}

TEST_F(WinCtlTest, PortsListsTheComPortsAndProbeFindsTheUnit) {
  // Three ports for the three outcomes of a probe: COM7 answers, COM11 opens but stays silent, and
  // COM8 below does not open.
  ASSERT_FALSE(StartSim({"--detail", "P001"}, 7).empty());
  ASSERT_FALSE(StartSim({"--fault", "silent"}, 11).empty());
  // One that Windows refuses to open, as it refuses one another program holds.
  fs::create_directories(scratch_.Path() / "folder");
  fs::create_symlink(scratch_.Path() / "folder", DosDevice(8));
  const Outcome list = Run({"ports", "--json"});
  ASSERT_EQ(list.status, 0) << Show(list);
  const Json ports = JsonOf(list.out)["ports"];
  std::vector<std::string> coms;
  for (const auto& p : ports) {
    // An entry need not have a COM name, and the prefix may have ports of its own. So the test
    // looks for the names it made and does not compare the whole list.
    if (!p["com"].is_string()) continue;
    coms.push_back(p["com"]);
    if (p["com"] == "COM7") {
      EXPECT_EQ(p["device"], R"(\\.\COM7)");
    }
  }
  EXPECT_NE(std::find(coms.begin(), coms.end(), "COM7"), coms.end()) << list.out;
  EXPECT_NE(std::find(coms.begin(), coms.end(), "COM11"), coms.end()) << list.out;

  const Outcome probe = Run({"ports", "--probe", "--json"});
  ASSERT_EQ(probe.status, 0) << Show(probe);
  const Json found = JsonOf(probe.out);
  // The unit that answered is reported at the top level, next to the list that tells how each port
  // fared.
  EXPECT_EQ(found["port"], "COM7");
  EXPECT_EQ(found["detail"], "P001");
  EXPECT_EQ(found["speed"], 115200);
  // A port missing from the answer gives a null value here, which matches neither text below, so
  // its absence fails the test.
  std::map<std::string, Json> outcome;
  for (const auto& p : found["ports"])
    if (p["com"].is_string()) outcome[p["com"]] = p["probe"];
  EXPECT_EQ(outcome["COM11"], "no unit") << probe.out;
  EXPECT_EQ(outcome["COM8"], "busy") << probe.out;
}

}  // namespace
}  // namespace winctl
