// The window ships as nxr4ctl does: after each record line a detached sync, the click never
// waiting for it, the line pending while the server is down and shipped by the next one.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "E2eFixture.h"
#include "OperationRecord.h"
#include "PgCluster.h"
#include "RecordFile.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class WindowShip : public e2e::E2eTest {
 protected:
  void SetUp() override {
    if (!pgtest::ServerBin()) GTEST_SKIP() << "no PostgreSQL server on this machine";
    ::setenv("XDG_DATA_HOME", (config.Path() / "data").c_str(), 1);
    // The window finds nxr4ctl beside itself when installed; here on PATH.
    const char* path = std::getenv("PATH");
    ::setenv("PATH",
             (fs::path(NXR4CTL_PATH).parent_path().string() + ":" + (path ? path : "")).c_str(), 1);
    pg = std::make_unique<pgtest::PgCluster>("window");
    ASSERT_EQ(pg->Psql("CREATE DATABASE plant;").status, 0);
    const pgtest::Ran init =
        pgtest::RunProgram({NXR4CTL_PATH, "central", "init", pg->AdminConninfo("plant")});
    ASSERT_EQ(init.status, 0) << init.err;
    pg->AddLogin("bench1");
    ASSERT_EQ(pg->Psql("GRANT nxr4cal_station TO bench1;").status, 0);
    const pgtest::Ran set =
        pgtest::RunProgram({NXR4CTL_PATH, "central", "set", pg->TcpConninfo("bench1", "plant"),
                            "--station", "bench1"});
    ASSERT_EQ(set.status, 0) << set.err;
    recorder = std::make_unique<app::OperationRecorder>(
        app::OperationRecorder::Options{true, record::RecordPath(), {}});
    StartUnit();
    form->ComboBox1->SetItemIndex(kCom - 1);
  }

  // How long the click took.
  Clock::duration Zero() {
    const auto began = Clock::now();
    form->Cal_Zero_Btn->Click();
    return Clock::now() - began;
  }

  long Rows() const {
    return std::stol(pg->Query("SELECT count(*) FROM nxr4cal.records;", "plant"));
  }

  // Waits (bounded) for the server to hold n rows.
  bool RowsBecome(long n) const {
    for (int i = 0; i < 400; ++i) {
      if (Rows() == n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }

  std::vector<std::string> LocalLines() const {
    std::ifstream in(record::RecordPath());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::unique_ptr<pgtest::PgCluster> pg;
  std::unique_ptr<app::OperationRecorder> recorder;
};

TEST_F(WindowShip, EachLineReachesTheServerWithoutTheClickWaitingAndOncePendingWhileItIsDown) {
  Connect();
  const auto up = Zero();
  ASSERT_EQ(LocalLines().size(), 2u);  // the check and the zero
  // The check's line and the zero's: both shipped, each once.
  EXPECT_TRUE(RowsBecome(2)) << Rows();

  ASSERT_TRUE(pg->Stop("fast"));
  const auto down = Zero();
  EXPECT_EQ(form->Edit3->Text().rfind("ゼロ校正完了", 0), 0u) << form->Edit3->Text();
  EXPECT_EQ(LocalLines().size(), 3u);
  // The click's time is the unit's, not the network's: a connect would take seconds.
  EXPECT_LT(down, up + std::chrono::milliseconds(500));

  ASSERT_TRUE(pg->Start());
  Zero();  // its sync ships the line left pending too
  EXPECT_TRUE(RowsBecome(4)) << Rows();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Rows(), 4);
  EXPECT_EQ(pg->Query("SELECT count(DISTINCT id) FROM nxr4cal.records;", "plant"), "4");
  EXPECT_EQ(pg->Query("SELECT string_agg(line->>'program', ',') FROM nxr4cal.records;", "plant"),
            "nxr4cal,nxr4cal,nxr4cal,nxr4cal");
}

}  // namespace
