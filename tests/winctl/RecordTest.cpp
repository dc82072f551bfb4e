// The calibration record on Windows: one line per run in %LOCALAPPDATA%, the same keys as
// on Linux, whole lines from runs at the same time, history reading them back, and Ctrl+C.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "WineCtl.h"

namespace winctl {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace std::chrono_literals;

// Three runs leave two lines, since the one on COM9 never gets its port open. The Japanese
// operator has to survive the command line, the file and both forms of history.
TEST_F(WinCtlTest, EachRunAddsItsLineWithUnicodeOperatorAndHistoryReadsThemBack) {
  ASSERT_FALSE(StartSim({"--detail", "R100", "--calibration-time", "50"}, 2).empty());
  ASSERT_EQ(Run({"check", "-p", "COM2"}).status, 0);
  const Outcome load =
      Run({"load", "+015000", "-p", "COM2", "--operator", "佐藤 一郎", "--reference", "証明書 12"});
  ASSERT_EQ(load.status, 0) << Show(load);
  ASSERT_EQ(Run({"check", "-p", "COM9"}).status, 3);  // refused at the port: no line

  const auto records = Records();
  // Asserted before the lines are indexed, as the checks below read entries 0 and 1.
  ASSERT_EQ(records.size(), 2u) << RecordFile();
  EXPECT_EQ(records[0]["program"], "nxr4ctl");
  EXPECT_EQ(records[0]["operation"], "check");
  EXPECT_EQ(records[0]["port"], "COM2");
  EXPECT_EQ(records[0]["device"], R"(\\.\COM2)");
  EXPECT_EQ(records[0]["result"], "ok");
  EXPECT_EQ(records[1]["operation"], "load");
  EXPECT_EQ(records[1]["operator"], "佐藤 一郎");
  EXPECT_EQ(records[1]["reference"], "証明書 12");

  const Outcome history = Run({"--json", "history", "--operation", "load"});
  ASSERT_EQ(history.status, 0) << Show(history);
  // Parsed directly because JsonOf accepts only an object, and history prints an array.
  const Json rows = Json::parse(history.out, nullptr, false);
  ASSERT_TRUE(rows.is_array()) << history.out;
  ASSERT_EQ(rows.size(), 1u) << history.out;
  EXPECT_EQ(rows[0]["operator"], "佐藤 一郎");
  const Outcome table = Run({"history"});
  EXPECT_EQ(table.status, 0);
  EXPECT_NE(table.out.find("佐藤 一郎"), std::string::npos) << table.out;
}

// Three threads make four runs each, one port per thread so that the runs compete only for the
// record file. The result must be 3 * 4 = 12 lines, four for each port.
TEST_F(WinCtlTest, RunsAtTheSameTimeLeaveEveryLineWhole) {
  constexpr int kPorts = 3;
  constexpr int kRuns = 4;
  for (int p = 0; p < kPorts; ++p) ASSERT_FALSE(StartSim({}, 20 + p).empty());
  std::vector<std::thread> scripts;
  // Each thread changes only its own element, and the vector is read after the joins, so no lock
  // is needed.
  std::vector<int> failures(kPorts, 0);
  for (int p = 0; p < kPorts; ++p) {
    // p is captured by value because the loop goes on changing it while the thread runs.
    scripts.emplace_back([&, p] {
      for (int r = 0; r < kRuns; ++r)
        if (Run({"check", "-p", "COM" + std::to_string(20 + p)}).status != 0) ++failures[p];
    });
  }
  for (auto& t : scripts) t.join();
  EXPECT_EQ(failures, std::vector<int>(kPorts, 0));
  // Records fails the test for a line that is not a JSON object, which catches mixed or torn
  // lines; the count catches lost ones.
  const auto records = Records();
  ASSERT_EQ(records.size(), static_cast<std::size_t>(kPorts * kRuns));
  for (int p = 0; p < kPorts; ++p) {
    const std::string port = "COM" + std::to_string(20 + p);
    EXPECT_EQ(std::count_if(records.begin(), records.end(),
                            [&](const Json& r) { return r["port"] == port; }),
              kRuns)
        << port;
  }
}

// Interrupts the program while the unit is busy calibrating, then checks its status, the port and
// the record.
TEST_F(WinCtlTest, CtrlCDuringTheCalibrationWaitEndsWith130AndLeavesThePortFree) {
  ASSERT_FALSE(StartSim({"--calibration-time", "3000"}, 2).empty());
  ExeProcess zero(prefix_, {"zero", "-p", "COM2", "--json"});
  // Started without Finish, which would block until the program ends. The signal must go to the
  // Windows program itself, not to the runner script that was forked.
  const pid_t windows = zero.WindowsPid();
  // WindowsPid returns -1 when it finds nothing, and kill with -1 would signal every process this
  // user may signal.
  ASSERT_GT(windows, 0);
  // Until the unit has the order and is calibrating.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  // A signal sent earlier could end the program before the calibration wait, and the test would
  // then show something else.
  while (std::chrono::steady_clock::now() < deadline) {
    const Lines sent = ToolLines(SimTrace(2));
    if (std::find(sent.begin(), sent.end(), "CZ") != sent.end()) break;
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_EQ(ToolLines(SimTrace(2)).back(), "CZ");
  ::kill(windows, SIGINT);
  const Outcome o = zero.Finish();
  EXPECT_EQ(o.status, 130) << Show(o);
  const Json json = JsonOf(o.out);
  EXPECT_EQ(json["ok"], false) << o.out;
  EXPECT_EQ(json["exit"], 130) << o.out;

  // Free for the next run once the unit has finished what it was doing, and the
  // interrupted run is on the record as an error.
  ASSERT_TRUE(AwaitReply(SimTrace(2), "CZ"));
  const Outcome next = Run({"check", "-p", "COM2"});
  EXPECT_EQ(next.status, 0) << Show(next);
  // Two lines: the interrupted run and the check that followed it.
  const auto records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]["operation"], "zero");
  EXPECT_EQ(records[0]["result"], "error");
}

// The exchange itself succeeds, so the unit's answer must still be on stdout although the status
// is 4.
TEST_F(WinCtlTest, AnUnwritableRecordEndsADoneRunWithFour) {
  ASSERT_FALSE(StartSim({}, 2).empty());
  // The record's folder is a file.
  fs::path local;
  // The user folder's name depends on who runs Wine, so it is found by what it contains.
  for (const auto& user : fs::directory_iterator(DriveC() / "users"))
    if (fs::exists(user.path() / "AppData" / "Local")) local = user.path() / "AppData" / "Local";
  ASSERT_FALSE(local.empty());
  // Whatever the prefix brought along has to go first, or the file could not take the folder's
  // name.
  fs::remove_all(local / "nxr4cal");
  std::ofstream(local / "nxr4cal") << "not a folder";
  const Outcome o = Run({"check", "-p", "COM2"});
  EXPECT_EQ(o.status, 4) << Show(o);
  EXPECT_NE(o.err.find("cannot write the record"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find(R"(\nxr4cal\records.jsonl)"), std::string::npos) << o.err;
  EXPECT_NE(o.out.find("NXR4"), std::string::npos) << o.out;
}

}  // namespace
}  // namespace winctl
