// The five operations through nxr4cal.exe's window under Wine against nxr4-sim on the
// prefix's COM port, with the faults a technician meets.
#include <chrono>

#include "ToolWindow.h"

namespace winwin {
namespace {

using namespace std::chrono_literals;

// S100 is the detail of a unit started without options; the DetailShownAsSent case sets another
// with --detail.
const char* const kChecked = "NXR4 ユニット接続確認できました : S100";

// One connection check from start to end: the unit it meets, what the window must show, and each
// command the unit must have received.
struct CheckCase {
  const char* name;
  Lines unit;  // options of the unit on COM3; none started when `noUnit`
  bool noUnit;
  const char* status;  // a prefix of it when it ends in "..."
  const char* box;     // the message box's text, or null for none
  ControlState state;
  // Compared whole, from the unit's start, but only when a unit was started.
  Lines received;
};

void PrintTo(const CheckCase& c, std::ostream* out) {
  *out << c.name;
}

class ConnectionCheck : public ToolWindow, public testing::WithParamInterface<CheckCase> {};

// The order matters: the box is read and closed first, as the window behind it may be held until
// then, and only afterwards are the status, the controls' state and the unit's commands compared.
TEST_P(ConnectionCheck, EndsWithItsTextBoxAndState) {
  const CheckCase& c = GetParam();
  if (!c.noUnit) StartUnit(c.unit);
  Start();
  // The list starts with COM1 at entry 0, so a port's entry is its number less one: COM3 is entry
  // 2.
  ASSERT_TRUE(Ask({"select", Handle("ComboBox1"), kCom - 1})["ok"].get<bool>());
  Click("CheckBtn");
  if (c.box != nullptr) {
    const Json box = Ask({"box", "NXR4 Cal", 20000});
    ASSERT_TRUE(box["ok"].get<bool>()) << box;
    EXPECT_EQ(box["text"], c.box);
    EXPECT_EQ(box["buttons"], Json::array({"OK"}));
    ASSERT_TRUE(Ask({"press", box["hwnd"], "OK"})["ok"].get<bool>());
    // The press only asks the box to close, so its going is awaited before anything else is looked
    // at.
    ASSERT_TRUE(Ask({"gone", box["hwnd"], 10000})["ok"].get<bool>());
  }
  const std::string status = c.status;
  // Three dots and a space at the end mark a text of which only the beginning is fixed. Of the
  // cases below only PortMissing has this form; the others are awaited as whole texts.
  if (status.ends_with("... ")) {
    Ask({"ping", window, 20000});  // the check has run once the window answers again
    EXPECT_TRUE(Status().starts_with(status)) << Status();
  } else {
    AwaitStatus(status);
  }
  // For a case without a box this shows that none came up, and for the others that no second one
  // followed.
  EXPECT_FALSE(Ask({"box", "NXR4 Cal", 200})["ok"].get<bool>()) << "no other box";
  EXPECT_EQ(State(), c.state);
  if (!c.noUnit) {
    EXPECT_EQ(Received(), c.received);
  }
}

// The complete exchange of a check that succeeds. The failing cases receive only its beginning, up
// to the command whose reply was not accepted.
const Lines kIdentify = {"?", "U?", "V?"};

// The three faulty units end with the same status, box and state, so the commands received are
// what tells them apart: silence and short replies stop the check after "?", a wrong identifier
// only after "U?".
INSTANTIATE_TEST_SUITE_P(
    Paths, ConnectionCheck,
    testing::Values(
        CheckCase{"Ok", {}, false, kChecked, nullptr, kConnected, kIdentify},
        CheckCase{"DetailShownAsSent",
                  {"--detail", "Z-9x"},
                  false,
                  "NXR4 ユニット接続確認できました : Z-9x",
                  nullptr,
                  kConnected,
                  kIdentify},
        CheckCase{
            "PortMissing", {}, true, "COMポートが開けません ... ", nullptr, kNotConnected, {}},
        CheckCase{"SilentUnit",
                  {"--fault", "silent"},
                  false,
                  "NXR4 ユニット 接続エラー",
                  "NXR4 ユニットが確認できません",
                  kNotConnected,
                  {"?"}},
        CheckCase{"WrongIdentifier",
                  {"--fault", "wrong-id"},
                  false,
                  "NXR4 ユニット 接続エラー",
                  "NXR4 ユニットが確認できません",
                  kNotConnected,
                  {"?", "U?"}},
        CheckCase{"ShortReplies",
                  {"--fault", "short"},
                  false,
                  "NXR4 ユニット 接続エラー",
                  "NXR4 ユニットが確認できません",
                  kNotConnected,
                  {"?"}}),
    [](const testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// One operation on a window already connected: what is entered first, the button that starts it,
// and how it must end.
struct OperationCase {
  const char* name;
  Lines unit;
  // A map, so the edits are set in the order of their names, not as listed; the same holds for the
  // lists below.
  std::map<std::string, std::string> texts;  // edits set before the click
  std::map<std::string, int> entries;        // lists chosen before the click
  const char* button;
  const char* status;
  ControlState state;
  Lines received;  // after the connection check
};

void PrintTo(const OperationCase& c, std::ostream* out) {
  *out << c.name;
}

class Operation : public ToolWindow, public testing::WithParamInterface<OperationCase> {};

// The inputs are set only after Connect, as a technician would do it, and the outcome is checked
// in three places: the status line, which controls are switched on, and the commands sent.
TEST_P(Operation, ReportsItsOutcomeAndSwitchesTheControls) {
  const OperationCase& c = GetParam();
  StartUnit(c.unit);
  Start();
  Connect();
  // Counted after the connection check, so that its commands can be cut off and a case lists only
  // those of its own operation.
  const std::size_t before = Received().size();
  for (const auto& [name, text] : c.texts)
    ASSERT_TRUE(Ask({"settext", Handle(name), text})["ok"].get<bool>()) << name;
  for (const auto& [name, entry] : c.entries)
    ASSERT_TRUE(Ask({"select", Handle(name), entry})["ok"].get<bool>()) << name;
  Click(c.button);
  AwaitStatus(c.status);
  EXPECT_EQ(State(), c.state);
  const Lines all = Received();
  // The minimum keeps the start of the range within the list: if it held fewer commands than
  // before, the slice would be empty and not begin past the end.
  EXPECT_EQ(
      Lines(all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())), all.end()),
      c.received);
}

// Values unlike those the window starts with. The case checks only the commands and the status;
// the values shown are checked in WrittenSettingsReadBackTheSame.
const Lines kReadUnit = {"--decimal-point", "3", "--rate", "A", "--full-scale", "123456"};

// A settings write sends CFG, the ComboBox4 entry as one character with 10 as A, the ComboBox3
// entry and the six digits of Edit2: entries 10 and 4 with 250000 give CFGA4250000, and the
// untouched window gives CFG00050000. The load must reach an eighth of the full scale, whatever
// its sign: 50000 / 8 is 6250, so -006250 passes and +006249 is refused. That refusal comes after
// D? and counts as a failed operation, while a wrong length or too large a full scale is refused
// with nothing sent and leaves the window connected.
INSTANTIATE_TEST_SUITE_P(
    Paths, Operation,
    testing::Values(OperationCase{"SettingsRead",
                                  kReadUnit,
                                  {},
                                  {},
                                  "Button2",
                                  "設定読出し完了 ...",
                                  kConnected,
                                  {"DP?", "F?", "D?"}},
                    OperationCase{"SettingsReadFrequencySilent",
                                  {"--reply", "F?="},
                                  {},
                                  {},
                                  "Button2",
                                  "計測周波数の読出しエラーです ...",
                                  kOperationFailed,
                                  {"DP?", "F?"}},
                    OperationCase{"SettingsWrite",
                                  {},
                                  {{"Edit2", "250000"}},
                                  {{"ComboBox3", 4}, {"ComboBox4", 10}},
                                  "Button1",
                                  "設定書き換え完了 ...",
                                  kConnected,
                                  {"SON", "CFGA4250000"}},
                    OperationCase{"SettingsWriteTooLarge",
                                  {},
                                  {{"Edit2", "500001"}},
                                  {},
                                  "Button1",
                                  "ＦＳ表示値が大きすぎます ...",
                                  kConnected,
                                  {}},
                    OperationCase{"SettingsWriteRefused",
                                  {"--reply", "CFG*=NG"},
                                  {},
                                  {},
                                  "Button1",
                                  "書込みコマンドエラー(2) ...",
                                  kOperationFailed,
                                  {"SON", "CFG00050000"}},
                    OperationCase{"ZeroCalibration",
                                  {},
                                  {},
                                  {},
                                  "Cal_Zero_Btn",
                                  "ゼロ校正完了 ...",
                                  kConnected,
                                  {"SON", "CZ"}},
                    OperationCase{"ZeroCalibrationRefused",
                                  {"--fault", "ng-cal"},
                                  {},
                                  {},
                                  "Cal_Zero_Btn",
                                  "ゼロ校正エラー ... NG",
                                  kOperationFailed,
                                  {"SON", "CZ"}},
                    OperationCase{"LoadCalibration",
                                  {},
                                  {{"Edit1", "-006250"}},
                                  {},
                                  "CalBtn",
                                  "荷重校正完了 ... ",
                                  kConnected,
                                  {"D?", "SON", "CL-006250"}},
                    OperationCase{"LoadCalibrationBelowAnEighth",
                                  {},
                                  {{"Edit1", "+006249"}},
                                  {},
                                  "CalBtn",
                                  "校正時の荷重値はＦＳ荷重値の1/8より大きい値にしてください ...",
                                  kOperationFailed,
                                  {"D?"}},
                    OperationCase{"LoadCalibrationWrongLength",
                                  {},
                                  {{"Edit1", "+05000"}},
                                  {},
                                  "CalBtn",
                                  "荷重校正値は '符号＋６桁' にしてください ...",
                                  kConnected,
                                  {}}),
    [](const testing::TestParamInfo<OperationCase>& info) { return std::string(info.param.name); });

// Writes one set of values, changes the window to others and reads back, so that what is shown at
// the end can only have come from the unit.
TEST_F(ToolWindow, WrittenSettingsReadBackTheSame) {
  StartUnit();
  Start();
  Connect();
  // The leading zero must survive the round trip, so the text is compared and not its number.
  ASSERT_TRUE(Ask({"settext", Handle("Edit2"), "012345"})["ok"].get<bool>());
  ASSERT_TRUE(Ask({"select", Handle("ComboBox3"), 2})["ok"].get<bool>());
  ASSERT_TRUE(Ask({"select", Handle("ComboBox4"), 7})["ok"].get<bool>());
  Click("Button1");
  ASSERT_TRUE(AwaitStatus("設定書き換え完了 ..."));
  // Without these three resets a read that left the controls alone would pass as well.
  ASSERT_TRUE(Ask({"settext", Handle("Edit2"), ""})["ok"].get<bool>());
  ASSERT_TRUE(Ask({"select", Handle("ComboBox3"), 0})["ok"].get<bool>());
  ASSERT_TRUE(Ask({"select", Handle("ComboBox4"), 0})["ok"].get<bool>());
  Click("Button2");
  ASSERT_TRUE(AwaitStatus("設定読出し完了 ..."));
  EXPECT_EQ(Read("Edit2")["text"], "012345");
  // Entry 2 is the format with two decimals, where entry 0, just chosen, is 100000 with none.
  EXPECT_EQ(Read("ComboBox3")["text"], "1000.00");
  EXPECT_EQ(Read("ComboBox4")["text"], "200Hz");
}

TEST_F(ToolWindow, AFullScaleThatIsNotANumberGetsTheStandardReport) {
  StartUnit();
  Start();
  Connect();
  const std::size_t before = Received().size();
  // The third character is the letter O, not a zero: the length is right and only the conversion
  // to a number fails.
  ASSERT_TRUE(Ask({"settext", Handle("Edit2"), "05O000"})["ok"].get<bool>());
  Click("Button1");
  // This box is titled with an underscore, unlike the "NXR4 Cal" of the connection check, so
  // asking for that title would not find it.
  const Json box = Ask({"box", "NXR4_Cal", 20000});
  ASSERT_TRUE(box["ok"].get<bool>()) << box;
  EXPECT_EQ(box["text"], "'05O000' は整数ではありません.");
  ASSERT_TRUE(Ask({"press", box["hwnd"], "OK"})["ok"].get<bool>());
  ASSERT_TRUE(Ask({"gone", box["hwnd"], 10000})["ok"].get<bool>());
  // The text of the connection check is still there: the operation ended before it reported
  // anything of its own.
  EXPECT_EQ(Status(), "NXR4 ユニット接続確認できました : S100");
  EXPECT_EQ(State(), kConnected);
  EXPECT_EQ(Received().size(), before) << "nothing sent";
}

// A failed operation must not be a dead end: from that state a new connection check alone brings
// the window back, without restarting the program.
TEST_F(ToolWindow, TheUnitGoneBetweenOperationsIsAFailureAndANewCheckFindsTheNextOne) {
  StartUnit();
  Start();
  Connect();
  // The stop is asserted because the rest depends on it: the port must really be gone for the read
  // to fail, and its link out of the way for the next unit on the same port.
  ASSERT_EQ(units[kCom]->Stop(), 0);  // the unit removes its link on the way out
  Click("Button2");
  // The decimal point is the first thing a settings read asks for, so its error is the one
  // reported.
  AwaitStatus("小数点位置の読出しエラーです ...");
  EXPECT_EQ(State(), kOperationFailed);
  // A new unit on the same port; the window keeps its choice in the port list, so a click on the
  // check is enough.
  StartUnit();
  Click("CheckBtn");
  AwaitStatus(kChecked);
  EXPECT_EQ(State(), kConnected);
}

}  // namespace
}  // namespace winwin
