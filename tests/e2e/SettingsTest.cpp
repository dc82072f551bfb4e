/*
 * Clicks the window's read and write buttons against a unit started with chosen options, then
 * checks the status line, the settings panel, which controls are enabled and which commands the
 * unit received. Two tables feed the parameterised tests, one row per path through a read or a
 * write. Those tests connect first and note how many commands have arrived, so that they compare
 * just what the click itself sent. Separate tests cover a round trip, a full scale that is not a
 * number and a port that was never opened.
 */
#include "E2eFixture.h"

namespace e2e {
namespace {

using e2e::PrintTo;

struct ReadCase {
  const char* name;
  std::vector<std::string> unitOptions;
  const char* status;
  // What the settings panel shows afterwards: decimal point, frequency, full scale.
  const char* point;
  const char* rate;
  const char* fullScale;
  // Ends with the question whose answer failed, as a failure stops the read.
  std::vector<std::string> received;
};

class SettingsRead : public E2eTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(SettingsRead, FillsThePanelOrSaysWhatFailed) {
  const ReadCase& c = GetParam();
  StartUnit(c.unitOptions);
  Connect();
  // Connecting sends commands of its own, so the count is taken after it and before the click.
  const std::size_t before = Received().size();
  form->Button2->Click();
  EXPECT_EQ(Status(), c.status);
  EXPECT_EQ(form->ComboBox3->Text(), c.point);
  EXPECT_EQ(form->ComboBox4->Text(), c.rate);
  EXPECT_EQ(form->Edit2->Text(), c.fullScale);
  // One text means success; any other status in the table is a failed read and must leave the
  // controls as after a failed operation.
  EXPECT_EQ(State(), std::string(c.status) == "設定読出し完了 ..." ? kConnected : kOperationFailed);
  EXPECT_EQ(ReceivedSince(before), c.received);
}

const std::vector<std::string> kAll = {"DP?", "F?", "D?"};
const std::vector<std::string> kUnit = {"--decimal-point", "3",     "--rate", "A",
                                        "--full-scale",    "123456"};

std::vector<std::string> With(std::vector<std::string> options,
                              const std::vector<std::string>& more) {
  // options is a copy, so kUnit stays as it is for the other rows.
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

// A failed read keeps what had already arrived: a silent F? leaves 100.000 from the unit beside
// the window's earlier 4.7Hz and 050000. The codes : and a lie just past 9 and outside the capital
// letters. Full scale is judged by its length, not its digits: 12345 fails, 12X4X6 is shown. The
// literal with the control byte is split because \x07456 would be read as one long hex escape; its
// six bytes pass, and the byte is shown as \x07.
INSTANTIATE_TEST_SUITE_P(
    Paths, SettingsRead,
    testing::Values(ReadCase{"Ok", kUnit, "設定読出し完了 ...", "100.000", "960Hz", "123456", kAll},
                    ReadCase{"RateNine",
                             {"--rate", "9", "--decimal-point", "5"},
                             "設定読出し完了 ...",
                             "1.00000",
                             "800Hz",
                             "050000",
                             kAll},
                    ReadCase{"FullScaleShownUncheckedAsItCame", With(kUnit, {"--fault", "garbled"}),
                             "設定読出し完了 ...", "100.000", "960Hz", "12X4X6", kAll},
                    ReadCase{"DecimalPointSilent",
                             With(kUnit, {"--reply", "DP?="}),
                             "小数点位置の読出しエラーです ...",
                             "100000",
                             "4.7Hz",
                             "050000",
                             {"DP?"}},
                    ReadCase{"DecimalPointOutOfRange",
                             With(kUnit, {"--reply", "DP?=P6"}),
                             "小数点位置のエラーです ...",
                             "100000",
                             "4.7Hz",
                             "050000",
                             {"DP?"}},
                    ReadCase{"FrequencySilentKeepsTheNewDecimalPoint",
                             With(kUnit, {"--reply", "F?="}),
                             "計測周波数の読出しエラーです ...",
                             "100.000",
                             "4.7Hz",
                             "050000",
                             {"DP?", "F?"}},
                    ReadCase{"RateCodeColon",
                             With(kUnit, {"--reply", "F?=F:"}),
                             "計測周波数のエラーです ...",
                             "100.000",
                             "4.7Hz",
                             "050000",
                             {"DP?", "F?"}},
                    ReadCase{"RateCodeLowerCaseA",
                             With(kUnit, {"--reply", "F?=Fa"}),
                             "計測周波数のエラーです ...",
                             "100.000",
                             "4.7Hz",
                             "050000",
                             {"DP?", "F?"}},
                    ReadCase{"FullScaleSilent", With(kUnit, {"--reply", "D?="}),
                             "FS表示値の読出しエラーです ...", "100.000", "960Hz", "050000", kAll},
                    ReadCase{"FullScaleShort", With(kUnit, {"--reply", "D?=12345"}),
                             "FS表示値の読出しエラーです ...", "100.000", "960Hz", "050000", kAll},
                    ReadCase{"ControlByteInFullScaleStaysReadable",
                             With(kUnit, {"--reply",
                                          "D?=12\x07"
                                          "456"}),
                             "設定読出し完了 ...", "100.000", "960Hz", "12\\x07456", kAll}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

struct WriteCase {
  const char* name;
  std::vector<std::string> unitOptions;
  const char* fullScale;  // Edit2
  // -1 leaves nothing chosen. The frequency's position decides the code sent: 9 goes out as 9 and
  // 10 as A.
  int point, rate;        // ComboBox3, ComboBox4 positions
  const char* status;
  std::vector<std::string> received;
};

class SettingsWrite : public E2eTest, public testing::WithParamInterface<WriteCase> {};

TEST_P(SettingsWrite, ValidatesThenWritesInOneCommand) {
  const WriteCase& c = GetParam();
  StartUnit(c.unitOptions);
  Connect();
  const std::size_t before = Received().size();
  form->Edit2->SetText(c.fullScale);
  form->ComboBox3->SetItemIndex(c.point);
  form->ComboBox4->SetItemIndex(c.rate);
  form->Button1->Click();
  EXPECT_EQ(Status(), c.status);
  EXPECT_EQ(ReceivedSince(before), c.received);
  const std::string status = c.status;
  // Three outcomes: written; refused or unanswered by the unit, where the prefix covers both (1)
  // at SON and (2) at CFG; and turned down by the window's own checks, which leaves the controls
  // as connecting set them.
  const ControlState expected = status == "設定書き換え完了 ..." ? kConnected
                                : status.starts_with("書込みコマンドエラー")
                                    ? kOperationFailed
                                    : kConnected;  // untouched
  EXPECT_EQ(State(), expected);
}

// The full scale is padded to six digits and loses its plus sign: 5000 at point 0 and frequency 9
// goes out as CFG90005000, +012345 at 1 and 3 as CFG31012345. Accepted values run from 5000 to
// 500000, both included, so a negative one counts as too small. A row with an empty command list
// must be refused before SON.
INSTANTIATE_TEST_SUITE_P(
    Paths, SettingsWrite,
    testing::Values(
        WriteCase{"Ok", {}, "050000", 2, 10, "設定書き換え完了 ...", {"SON", "CFGA2050000"}},
        WriteCase{"LowestValue", {}, "5000", 0, 9, "設定書き換え完了 ...", {"SON", "CFG90005000"}},
        WriteCase{
            "HighestValue", {}, "500000", 5, 0, "設定書き換え完了 ...", {"SON", "CFG05500000"}},
        WriteCase{
            "SignedValue", {}, "+012345", 1, 3, "設定書き換え完了 ...", {"SON", "CFG31012345"}},
        WriteCase{"TooLarge", {}, "500001", 0, 0, "ＦＳ表示値が大きすぎます ...", {}},
        WriteCase{"TooSmall", {}, "4999", 0, 0, "ＦＳ表示値が小さすぎます ...", {}},
        WriteCase{"Negative", {}, "-050000", 0, 0, "ＦＳ表示値が小さすぎます ...", {}},
        WriteCase{"NoFrequencyChosen", {}, "050000", 0, -1, "計測周波数の選択エラーです ...", {}},
        WriteCase{
            "NoDecimalPointChosen", {}, "050000", -1, 0, "小数点位置の選択エラーです ...", {}},
        WriteCase{"SonRefused",
                  {"--reply", "SON=NG"},
                  "050000",
                  0,
                  0,
                  "書込みコマンドエラー(1) ...",
                  {"SON"}},
        WriteCase{"SonSilent",
                  {"--reply", "SON="},
                  "050000",
                  0,
                  0,
                  "書込みコマンドエラー(1) ...",
                  {"SON"}},
        WriteCase{"CfgRefused",
                  {"--reply", "CFG*=NG"},
                  "050000",
                  0,
                  0,
                  "書込みコマンドエラー(2) ...",
                  {"SON", "CFG00050000"}},
        WriteCase{"CfgSilent",
                  {"--reply", "CFG*="},
                  "050000",
                  0,
                  0,
                  "書込みコマンドエラー(2) ...",
                  {"SON", "CFG00050000"}}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST_F(E2eTest, WrittenSettingsReadBackTheSame) {
  StartUnit();
  Connect();
  form->Edit2->SetText("250000");
  form->ComboBox3->SetItemIndex(4);
  form->ComboBox4->SetItemIndex(7);
  form->Button1->Click();
  // Without a successful write the values read back would prove nothing, so the test ends here.
  ASSERT_EQ(Status(), "設定書き換え完了 ...");
  // The panel is moved off the written values, so that they can come back only from the unit.
  form->Edit2->SetText("");
  form->ComboBox3->SetItemIndex(0);
  form->ComboBox4->SetItemIndex(0);
  form->Button2->Click();
  EXPECT_EQ(Status(), "設定読出し完了 ...");
  EXPECT_EQ(form->Edit2->Text(), "250000");
  EXPECT_EQ(form->ComboBox3->Text(), "10.0000");
  EXPECT_EQ(form->ComboBox4->Text(), "200Hz");
}

TEST_F(E2eTest, AFullScaleThatIsNotANumberGetsTheStandardReportAndSendsNothing) {
  StartUnit();
  Connect();
  const std::size_t before = Received().size();
  form->Edit2->SetText("05O000");
  // Taken after the typing and before the click, since the click must leave the status as it was,
  // whatever it says.
  const std::string status = Status();
  uitest::BoxWatcher boxes;
  UserClick(form->Button1);
  ASSERT_EQ(boxes.Seen().size(), 1u);
  EXPECT_EQ(boxes.Seen()[0].caption, "NXR4_Cal");
  EXPECT_EQ(boxes.Seen()[0].text, "'05O000' は整数ではありません.");
  EXPECT_EQ(Status(), status);
  EXPECT_EQ(State(), kConnected);
  EXPECT_TRUE(ReceivedSince(before).empty());
}

TEST_F(E2eTest, OperationsNeedAnOpenPort) {
  // No unit is started and nothing connects, so the port stays closed throughout.
  for (fw::TButton* button : {form->Button1, form->Button2, form->Cal_Zero_Btn, form->CalBtn}) {
    // The four buttons give the same text, so an old one left in place could pass for the new.
    form->Edit3->SetText("");
    form->Enable_Buttons();  // as after a failed operation
    button->Click();
    EXPECT_EQ(Status(), "COMポートが開いていません ...") << button->Caption();
    // Enable_Buttons() has switched on all eight, and a refusal must not change that.
    EXPECT_EQ(State(), (ControlState{true, true, true, true, true, true, true, true}))
        << button->Caption();
  }
}

}  // namespace
}  // namespace e2e
