// nxr4cal.exe ships as on Linux: after each record line a detached nxr4ctl.exe sync (the one
// installed beside it), the click never waiting for it, the line pending while the server is
// down and shipped by the next one.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "PgCluster.h"
#include "ToolWindow.h"

namespace winwin {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class CentralShip : public ToolWindow {
 protected:
  void SetUp() override {
    if (!pgtest::ServerBin()) GTEST_SKIP() << "no PostgreSQL server on this machine";
    ASSERT_TRUE(desktop.Ready()) << desktop.Why();
    pg = std::make_unique<pgtest::PgCluster>("winwindow");
    ASSERT_EQ(pg->Psql("CREATE DATABASE plant;").status, 0);
    const pgtest::Ran init =
        pgtest::RunProgram({NXR4CTL_PATH, "central", "init", pg->AdminConninfo("plant")}, {},
                           {{"XDG_CONFIG_HOME", (desktop.Scratch() / "admin").string()}});
    ASSERT_EQ(init.status, 0) << init.err;
    pg->AddLogin("bench1");
    ASSERT_EQ(pg->Psql("GRANT nxr4cal_station TO bench1;").status, 0);

    // The station's password where libpq looks on Windows, and its setting, in %APPDATA%.
    const fs::path appData = desktop.LocalAppData().parent_path() / "Roaming";
    fs::create_directories(appData / "postgresql");
    fs::copy_file(pg->PassFile(), appData / "postgresql" / "pgpass.conf");
    fs::create_directories(appData / "nxr4cal");
    const std::string ca = "Z:" + pg->CaFile().string();
    const nlohmann::json setting{
        {"conninfo", "host=127.0.0.1 port=" + std::to_string(pg->Port()) +
                         " dbname=plant user=bench1 sslmode=verify-full sslrootcert='" + ca +
                         "' connect_timeout=5"},
        {"station", "bench1"}};
    std::ofstream(appData / "nxr4cal" / "central.json", std::ios::binary) << setting.dump();

    // Both programs in one folder, as the installer and the zip put them.
    installed = desktop.Scratch() / "nxr4cal";
    fs::create_directories(installed);
    const fs::path build = NXR4_WINDOWS_BUILD_DIR;
    fs::copy_file(build / "app" / "nxr4cal.exe", installed / "nxr4cal.exe");
    fs::copy_file(build / "ctl" / "nxr4ctl.exe", installed / "nxr4ctl.exe");
  }

  // How long the zero calibration took, from the click to its status line.
  Clock::duration Zero() {
    const auto began = Clock::now();
    Click("Cal_Zero_Btn");
    EXPECT_TRUE(AwaitStatus("ゼロ校正完了 ..."));
    return Clock::now() - began;
  }

  long Rows() const {
    return std::stol(pg->Query("SELECT count(*) FROM nxr4cal.records;", "plant"));
  }

  // Waits (bounded) for the server to hold n rows.
  bool RowsBecome(long n) const {
    for (int i = 0; i < 300; ++i) {
      if (Rows() == n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  std::vector<std::string> LocalLines() const {
    std::ifstream in(desktop.LocalAppData() / "nxr4cal" / "records.jsonl");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::unique_ptr<pgtest::PgCluster> pg;
  fs::path installed;
};

TEST_F(CentralShip, EachLineReachesTheServerWithoutTheClickWaitingAndOncePendingWhileItIsDown) {
  StartUnit();
  Start({}, (installed / "nxr4cal.exe").string());
  Connect();
  const auto up = Zero();
  ASSERT_EQ(LocalLines().size(), 2u);  // the check and the zero
  EXPECT_TRUE(RowsBecome(2)) << Rows();

  ASSERT_TRUE(pg->Stop("fast"));
  const auto down = Zero();
  EXPECT_EQ(LocalLines().size(), 3u);
  // The click's time is the unit's, not the network's; and no word of the server.
  EXPECT_LT(down, up + std::chrono::milliseconds(1000));
  EXPECT_FALSE(Ask({"box", "NXR4 Cal", 500})["ok"].get<bool>()) << "a box about the server";

  ASSERT_TRUE(pg->Start());
  Zero();  // its sync ships the line left pending too
  EXPECT_TRUE(RowsBecome(4)) << Rows();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Rows(), 4);
  const std::vector<std::string> lines = LocalLines();
  ASSERT_EQ(lines.size(), 4u);
  std::string expected;
  for (const std::string& line : lines) expected += (expected.empty() ? "" : "\n") + line;
  EXPECT_EQ(pg->Query("SELECT string_agg(raw, E'\\n' ORDER BY seq) FROM nxr4cal.records;", "plant"),
            expected);
  EXPECT_EQ(pg->Query("SELECT string_agg(line->>'program', ',') FROM nxr4cal.records;", "plant"),
            "nxr4cal,nxr4cal,nxr4cal,nxr4cal");
}

}  // namespace
}  // namespace winwin
