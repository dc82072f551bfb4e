#include <QTimer>
#include <functional>

#include "E2eFixture.h"
#include "SerialDrv.h"

namespace e2e {
namespace {

using e2e::PrintTo;

struct ZeroCase {
  const char* name;
  std::vector<std::string> unitOptions;
  const char* status;
  std::vector<std::string> received;
};

class ZeroCalibration : public E2eTest, public testing::WithParamInterface<ZeroCase> {};

TEST_P(ZeroCalibration, ReportsTheOutcomeWithTheUnitsAnswer) {
  const ZeroCase& c = GetParam();
  StartUnit(c.unitOptions);
  Connect();
  const std::size_t before = Received().size();
  form->Cal_Zero_Btn->Click();
  EXPECT_EQ(Status(), c.status);
  EXPECT_EQ(State(), std::string(c.status) == "ゼロ校正完了 ..." ? kConnected : kOperationFailed);
  EXPECT_EQ(ReceivedSince(before), c.received);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ZeroCalibration,
    testing::Values(ZeroCase{"Ok", {}, "ゼロ校正完了 ...", {"SON", "CZ"}},
                    ZeroCase{
                        "Refused", {"--fault", "ng-cal"}, "ゼロ校正エラー ... NG", {"SON", "CZ"}},
                    ZeroCase{"SonRefused", {"--reply", "SON=NG"}, "コマンドエラー(1) ...", {"SON"}},
                    ZeroCase{"OtherAnswerShownWithItsCr",
                             {"--reply", "CZ=N"},
                             "ゼロ校正エラー ... N\\x0D",
                             {"SON", "CZ"}},
                    ZeroCase{"Silent", {"--reply", "CZ="}, "ゼロ校正エラー ... ", {"SON", "CZ"}},
                    ZeroCase{"ControlByteShownEscaped",
                             {"--reply",
                              "CZ=\x1b"
                              "K"},
                             "ゼロ校正エラー ... \\x1BK",
                             {"SON", "CZ"}},
                    ZeroCase{"LongCalibrationWithinTheLimit",
                             {"--calibration-time", "2500"},
                             "ゼロ校正完了 ...",
                             {"SON", "CZ"}}),
    [](const testing::TestParamInfo<ZeroCase>& info) { return std::string(info.param.name); });

struct LoadCase {
  const char* name;
  std::vector<std::string> unitOptions;  // full scale 50000 unless changed here
  const char* load;                      // Edit1
  const char* status;
  std::vector<std::string> received;
};

class LoadCalibration : public E2eTest, public testing::WithParamInterface<LoadCase> {};

TEST_P(LoadCalibration, ChecksTheBoundsThenCalibrates) {
  const LoadCase& c = GetParam();
  StartUnit(c.unitOptions);
  Connect();
  const std::size_t before = Received().size();
  form->Edit1->SetText(c.load);
  form->CalBtn->Click();
  EXPECT_EQ(Status(), c.status);
  const std::string status = c.status;
  const ControlState expected = status == "荷重校正完了 ... "        ? kConnected
                                : status.starts_with("荷重校正値は") ? kConnected  // untouched
                                                                     : kOperationFailed;
  EXPECT_EQ(State(), expected);
  EXPECT_EQ(ReceivedSince(before), c.received);
}

const char* const kDone = "荷重校正完了 ... ";
const char* const kTooLarge = "校正時の荷重値はＦＳ荷重値を越えない値にしてください ...";
const char* const kTooSmall = "校正時の荷重値はＦＳ荷重値の1/8より大きい値にしてください ...";

INSTANTIATE_TEST_SUITE_P(
    Paths, LoadCalibration,
    testing::Values(
        LoadCase{"Ok", {}, "+050000", kDone, {"D?", "SON", "CL+050000"}},
        LoadCase{"NegativeFullScale", {}, "-050000", kDone, {"D?", "SON", "CL-050000"}},
        LoadCase{"ExactlyAnEighth", {}, "+006250", kDone, {"D?", "SON", "CL+006250"}},
        LoadCase{"NegativeEighth", {}, "-006250", kDone, {"D?", "SON", "CL-006250"}},
        LoadCase{"EighthTruncated",
                 {"--full-scale", "50007"},
                 "+006250",
                 kDone,
                 {"D?", "SON", "CL+006250"}},
        // Sent as typed; this unit wants the sign and refuses it.
        LoadCase{"SevenDigitsWithoutSignSentAsTyped",
                 {},
                 "0030000",
                 "荷重校正エラー ... NG",
                 {"D?", "SON", "CL0030000"}},
        LoadCase{"AboveFullScale", {}, "+050001", kTooLarge, {"D?"}},
        LoadCase{"BelowFullScaleNegative", {}, "-050001", kTooLarge, {"D?"}},
        LoadCase{"BelowAnEighth", {}, "+006249", kTooSmall, {"D?"}},
        LoadCase{"BelowAnEighthNegative", {}, "-006249", kTooSmall, {"D?"}},
        LoadCase{"WrongLength", {}, "+05000", "荷重校正値は '符号＋６桁' にしてください ...", {}},
        LoadCase{
            "WrongLengthLong", {}, "+0500000", "荷重校正値は '符号＋６桁' にしてください ...", {}},
        LoadCase{"NotANumber", {}, "+05a000", "荷重校正値が正しくありません ...", {"D?"}},
        LoadCase{"FullScaleSilent",
                 {"--reply", "D?="},
                 "+050000",
                 "FS表示値の読出しエラーです ...",
                 {"D?"}},
        LoadCase{"GarbledFullScale",
                 {"--fault", "garbled"},
                 "+050000",
                 "FS表示値の読出しエラーです ...",
                 {"D?"}},
        LoadCase{"SonRefused",
                 {"--reply", "SON=NG"},
                 "+050000",
                 "コマンドエラー(1) ... ",
                 {"D?", "SON"}},
        LoadCase{"Refused",
                 {"--fault", "ng-cal"},
                 "+050000",
                 "荷重校正エラー ... NG",
                 {"D?", "SON", "CL+050000"}},
        LoadCase{"Silent",
                 {"--reply", "CL*="},
                 "+050000",
                 "荷重校正エラー ... ",
                 {"D?", "SON", "CL+050000"}}),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

// The mended fault: a full-scale reply that is not a number used to leave every
// operation button disabled; now it is reported and the window stays usable.
TEST_F(E2eTest, AGarbledFullScaleLeavesTheWindowUsable) {
  StartUnit({"--fault", "garbled"});
  Connect();
  uitest::BoxWatcher boxes;
  UserClick(form->CalBtn);
  EXPECT_TRUE(boxes.Seen().empty());
  EXPECT_EQ(Status(), "FS表示値の読出しエラーです ...");
  EXPECT_EQ(State(), kOperationFailed);
  form->Cal_Zero_Btn->Click();
  EXPECT_EQ(Status(), "ゼロ校正完了 ...");
}

// A timer due at once: waits for the unit hold timers, so it runs in the handler's own
// ProcessMessages before the long wait, where pending messages run once. The tests below
// make the unit answer 40 ms late, so the short waits before that run the wait hook too.
class DueTimer {
 public:
  explicit DueTimer(std::function<void()> action) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, std::move(action));
    timer_.start(0);
  }

 private:
  QTimer timer_;
};

// The status line is painted before the long wait: pending messages run once.
TEST_F(E2eTest, TheStartTextIsShownDuringTheWait) {
  StartUnit({"--calibration-time", "300", "--fault", "late", "--late-delay", "40"});
  Connect();
  std::string seen;
  DueTimer look([&] { seen = Status(); });
  form->Cal_Zero_Btn->Click();
  EXPECT_EQ(seen, "ゼロ校正開始 ... ");
  EXPECT_EQ(Status(), "ゼロ校正完了 ...");
}

// Quit pressed while a calibration runs, handled where the handler lets input in (its
// ProcessMessages): the port closes, the command cannot be sent and the failure branch runs.
TEST_F(E2eTest, QuitDuringTheWaitEndsTheCalibrationAsFailed) {
  StartUnit({"--fault", "late", "--late-delay", "40"});
  Connect();
  DueTimer quit([&] { form->QuitBtn->Click(); });
  form->CalBtn->Click();
  EXPECT_EQ(Status(), "荷重校正エラー ... ");
  EXPECT_FALSE(CommPort->Connected());
}

}  // namespace
}  // namespace e2e
