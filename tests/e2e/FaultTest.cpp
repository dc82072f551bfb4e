// Faulty units through the real window: each ends with its text within its time limit,
// reports nothing as done that was not, and leaves the window ready for a healthy unit.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "E2eFixture.h"
#include "SerialDrv.h"

namespace e2e {
namespace {

using e2e::PrintTo;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Loose on purpose: a busy machine adds delay; only a wait far beyond the limit is a fault.
constexpr long kSlackMs = 2500;

long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

enum class Operation { Check, ReadSettings, ZeroCalibration, LoadCalibration };

struct FaultCase {
  const char* name;
  std::vector<std::string> unitOptions;
  Operation operation;  // anything but Check runs after a successful check
  const char* status;
  const char* box;  // message box text, or null for none
  ControlState state;
  long minMs;  // the silence the tool must sit out before it gives up
  long maxMs;  // the time limits of every exchange that runs, added up
};

class Fault : public E2eTest, public testing::WithParamInterface<FaultCase> {
 protected:
  long Run(Operation operation) {
    fw::TButton* button = operation == Operation::Check             ? form->CheckBtn
                          : operation == Operation::ReadSettings    ? form->Button2
                          : operation == Operation::ZeroCalibration ? form->Cal_Zero_Btn
                                                                    : form->CalBtn;
    const auto start = Clock::now();
    button->Click();
    return MsSince(start);
  }

  // What went over the line, for a failure message.
  std::string Trace() const {
    std::ifstream file(config.Path() / "trace.txt");
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  // A healthy unit in the faulty one's place, and the user checks the connection again.
  void ExpectCheckWorksWithAHealthyUnit() {
    unit->Stop();
    StartUnit({"--replace"});
    ASSERT_TRUE(form->CheckBtn->Enabled());
    form->ComboBox1->SetItemIndex(kCom - 1);
    form->CheckBtn->Click();
    EXPECT_EQ(Status(), "NXR4 ユニット接続確認できました : S100");
    EXPECT_EQ(State(), kConnected);
  }
};

TEST_P(Fault, EndsWithItsTextInTimeAndTheWindowStaysUsable) {
  const FaultCase& c = GetParam();
  StartUnit(c.unitOptions);
  if (c.operation == Operation::Check) {
    form->ComboBox1->SetItemIndex(kCom - 1);
  } else {
    Connect();
  }
  uitest::BoxWatcher boxes;
  const long ms = Run(c.operation);

  EXPECT_EQ(Status(), c.status) << Trace();
  EXPECT_EQ(State(), c.state);
  if (c.box == nullptr) {
    EXPECT_TRUE(boxes.Seen().empty()) << boxes.Seen().front().text;
  } else {
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(boxes.Seen()[0].text, c.box);
  }
  EXPECT_GE(ms, c.minMs);
  EXPECT_LE(ms, c.maxMs + kSlackMs);
  if (c.state == kNotConnected) {
    EXPECT_EQ(CommPort, nullptr);
  } else {
    ASSERT_NE(CommPort, nullptr);
    EXPECT_TRUE(CommPort->Connected());
  }
  if (c.state != kConnected) ExpectCheckWorksWithAHealthyUnit();
}

const char* const kCheckFailed = "NXR4 ユニット 接続エラー";
const char* const kUnconfirmed = "NXR4 ユニットが確認できません";
const char* const kChecked = "NXR4 ユニット接続確認できました : S100";
// "?", "U?" and "V?": each may take its 500 ms send limit and its 100 ms silence.
constexpr long kCheckMs = 3 * 600;

// A connection check the unit fails: error text, box, port closed.
FaultCase CheckFails(const char* name, const char* fault, long minMs) {
  return {name,
          {"--fault", fault},
          Operation::Check,
          kCheckFailed,
          kUnconfirmed,
          kNotConnected,
          minMs,
          kCheckMs};
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Fault,
    testing::Values(CheckFails("Silent", "silent", 100),
                    CheckFails("WrongIdentifier", "wrong-id", 0), CheckFails("Short", "short", 100),
                    CheckFails("Slow", "slow", 100), CheckFails("Late", "late", 100),
                    FaultCase{"StrayBytes",
                              {"--fault", "stray"},
                              Operation::Check,
                              kChecked,
                              nullptr,
                              kConnected,
                              0,
                              kCheckMs},
                    CheckFails("HangUpMidReply", "hang-up", 100),
                    FaultCase{"NgToZeroCalibration",
                              {"--fault", "ng-cal"},
                              Operation::ZeroCalibration,
                              "ゼロ校正エラー ... NG",
                              nullptr,
                              kOperationFailed,
                              100,
                              600 + 6500},
                    FaultCase{"NgToLoadCalibration",
                              {"--fault", "ng-cal"},
                              Operation::LoadCalibration,
                              "荷重校正エラー ... NG",
                              nullptr,
                              kOperationFailed,
                              100,
                              3 * 600 + 6000},
                    FaultCase{"SilentZeroCalibrationWaitsItsSixSeconds",
                              {"--reply", "CZ="},
                              Operation::ZeroCalibration,
                              "ゼロ校正エラー ... ",
                              nullptr,
                              kOperationFailed,
                              6000,
                              600 + 6500},
                    FaultCase{"GarbledFullScaleStopsTheLoadCalibration",
                              {"--fault", "garbled"},
                              Operation::LoadCalibration,
                              "FS表示値の読出しエラーです ...",
                              nullptr,
                              kOperationFailed,
                              0,
                              600},
                    FaultCase{"SilentFullScaleRead",
                              {"--reply", "D?="},
                              Operation::ReadSettings,
                              "FS表示値の読出しエラーです ...",
                              nullptr,
                              kOperationFailed,
                              100,
                              3 * 600}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// The unit goes away while the port is open: its link removed and its pty gone.
class DeviceGone : public E2eTest {
 protected:
  // Kills the unit after `after`, from another thread, while the window waits for it.
  std::thread Unplug(std::chrono::milliseconds after) {
    return std::thread([this, after] {
      std::this_thread::sleep_for(after);
      std::error_code ec;
      fs::remove(config.Entry(kCom), ec);
      unit->Stop(SIGKILL);
    });
  }

  void ExpectCheckWorksWithANewUnit() {
    StartUnit();
    ASSERT_TRUE(form->CheckBtn->Enabled());
    form->CheckBtn->Click();
    EXPECT_EQ(Status(), "NXR4 ユニット接続確認できました : S100");
    EXPECT_EQ(State(), kConnected);
  }
};

TEST_F(DeviceGone, DuringTheZeroCalibrationItEndsAsAFailureWithinTheLimit) {
  StartUnit({"--calibration-time", "4000"});
  Connect();
  std::thread unplug = Unplug(500ms);
  const auto start = Clock::now();
  form->Cal_Zero_Btn->Click();
  const auto ms = MsSince(start);
  unplug.join();
  EXPECT_EQ(Status(), "ゼロ校正エラー ... ");
  EXPECT_EQ(State(), kOperationFailed);
  EXPECT_LE(ms, 600 + 6000 + kSlackMs);

  // The port is dead: the next operation says so instead of hanging or claiming success.
  const auto again = Clock::now();
  form->Button2->Click();
  EXPECT_EQ(Status(), "小数点位置の読出しエラーです ...");
  EXPECT_EQ(State(), kOperationFailed);
  EXPECT_LE(MsSince(again), 600 + kSlackMs);
  ExpectCheckWorksWithANewUnit();
}

TEST_F(DeviceGone, BetweenOperationsEveryOperationFailsAndANewCheckFindsTheNextUnit) {
  StartUnit();
  Connect();
  ASSERT_EQ(unit->Stop(SIGTERM), 0);  // the unit removes its own link on the way out
  ASSERT_FALSE(fs::exists(fs::symlink_status(config.Entry(kCom))));
  struct Step {
    fw::TButton* button;
    const char* status;
  } steps[] = {
      {form->Button2, "小数点位置の読出しエラーです ..."},
      {form->Button1, "書込みコマンドエラー(1) ..."},
      {form->Cal_Zero_Btn, "コマンドエラー(1) ..."},
      {form->CalBtn, "FS表示値の読出しエラーです ..."},
  };
  for (const auto& step : steps) {
    const auto start = Clock::now();
    step.button->Click();
    const auto ms = MsSince(start);
    EXPECT_EQ(Status(), step.status);
    EXPECT_EQ(State(), kOperationFailed) << step.status;
    EXPECT_LE(ms, 600 + kSlackMs) << step.status;
  }
  ExpectCheckWorksWithANewUnit();
}

}  // namespace
}  // namespace e2e
