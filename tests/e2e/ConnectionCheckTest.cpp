/*
 * Presses the check button of the main window against a simulated unit and compares what the user
 * sees with what went over the line. The first table prepares the port, clicks, then reads the
 * status text, boxes, enabled controls, the shared CommPort pointer and the unit's trace. A second
 * table reads the line speed back from the open port, and the last tests cover repeated checks and
 * closing.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>

#include "E2eFixture.h"
#include "SerialDrv.h"

namespace e2e {
namespace {

using e2e::PrintTo;

namespace fs = std::filesystem;

// With `noUnit` set, unitOptions is ignored and `received` is not compared. holdPort needs a
// running unit, because the test opens the port entry itself.
struct CheckCase {
  const char* name;
  std::vector<std::string> unitOptions;  // unit started unless `noUnit`
  bool noUnit;
  bool holdPort;  // another program holds the port
  // May contain {entry}, which the test swaps for the port entry's path, known only once the
  // fixture exists.
  const char* status;
  const char* box;  // expected message box text, or null for none
  std::vector<std::string> received;
};

class ConnectionCheck : public E2eTest, public testing::WithParamInterface<CheckCase> {};

TEST_P(ConnectionCheck, EndsWithItsTextStateAndExchanges) {
  const CheckCase& c = GetParam();
  if (c.noUnit) {
    fs::create_directories(config.Entry(kCom).parent_path());
    fs::create_symlink("/dev/nxr4-test-no-such-device", config.Entry(kCom));
  } else {
    StartUnit(c.unitOptions);
  }
  simtest::Fd holder;
  if (c.holdPort) {
    // flock ties the lock to this open file description, so a second open in the same process
    // meets it as a foreign lock. The holder keeps it until the test ends.
    holder = simtest::Fd(::open(config.Entry(kCom).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    ASSERT_GE(holder.Get(), 0);
    ASSERT_EQ(::flock(holder.Get(), LOCK_EX | LOCK_NB), 0);
  }

  // Must exist before the click: the check runs to its end inside Click(), and a box would appear
  // during it.
  uitest::BoxWatcher boxes;
  form->ComboBox1->SetItemIndex(kCom - 1);
  form->CheckBtn->Click();

  std::string status = c.status;
  if (const auto at = status.find("{entry}"); at != std::string::npos) {
    status.replace(at, 7, config.Entry(kCom).string());
  }
  EXPECT_EQ(Status(), status);
  if (c.box == nullptr) {
    // The text after << is evaluated only on failure, so front() is not reached with an empty
    // list.
    EXPECT_TRUE(boxes.Seen().empty()) << boxes.Seen().front().text;
  } else {
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(boxes.Seen()[0].text, c.box);
    EXPECT_EQ(boxes.Seen()[0].caption, "NXR4 Cal");
    EXPECT_EQ(boxes.Seen()[0].icon, QMessageBox::Critical);
  }
  // Derived from the expected text, not the actual one. "NXR4 ユニット 接続エラー" has a space after ユニット,
  // so it does not match this prefix.
  const bool ok = std::string(c.status).starts_with("NXR4 ユニット接続確認");
  EXPECT_EQ(State(), ok ? kConnected : kNotConnected);
  EXPECT_EQ(CommPort != nullptr, ok);
  if (ok) {
    EXPECT_TRUE(CommPort->Connected());
  }
  if (!c.noUnit) {
    // The empty list for PortBusy shows that nothing was sent to the held port; {"?", "U?"} shows
    // that the check stopped before V?.
    EXPECT_EQ(Received(), c.received);
  }
}

const std::vector<std::string> kIdentify = {"?", "U?", "V?"};

// The timing rows straddle the 100 ms silence limit: gaps of 40 and a delay of 50 pass, a gap of
// 160 fails at the first command. The reply with the control byte is split into two literals
// because \x01A would read as one hex escape. Row names become part of the test names, so they
// must be unique.
INSTANTIATE_TEST_SUITE_P(
    Paths, ConnectionCheck,
    testing::Values(
        CheckCase{
            "Ok", {}, false, false, "NXR4 ユニット接続確認できました : S100", nullptr, kIdentify},
        CheckCase{"DetailShownAsSent",
                  {"--detail", "Z-9x"},
                  false,
                  false,
                  "NXR4 ユニット接続確認できました : Z-9x",
                  nullptr,
                  kIdentify},
        CheckCase{"ControlBytesInTheDetailStayReadable",
                  {"--reply",
                   "V?=\x01"
                   "A\tB"},
                  false,
                  false,
                  "NXR4 ユニット接続確認できました : \\x01A\\x09B",
                  nullptr,
                  kIdentify},
        CheckCase{"PortMissing",
                  {},
                  true,
                  false,
                  "COMポートが開けません ... 割り当て先の装置がありません：{entry} → "
                  "/dev/nxr4-test-no-such-device（装置をつなぐか、割り当てを直してください）",
                  nullptr,
                  {}},
        CheckCase{"PortBusy",
                  {},
                  false,
                  true,
                  "COMポートが開けません ... ほかのプログラムが使用中です：{entry}"
                  "（そのプログラムを終了してください）",
                  nullptr,
                  {}},
        CheckCase{"SilentUnit",
                  {"--fault", "silent"},
                  false,
                  false,
                  "NXR4 ユニット 接続エラー",
                  "NXR4 ユニットが確認できません",
                  {"?"}},
        CheckCase{"PresenceAnsweredWrongly",
                  {"--reply", "?=NG"},
                  false,
                  false,
                  "NXR4 ユニット 接続エラー",
                  "NXR4 ユニットが確認できません",
                  {"?"}},
        CheckCase{"WrongIdentifier",
                  {"--fault", "wrong-id"},
                  false,
                  false,
                  "NXR4 ユニット 接続エラー",
                  "NXR4 ユニットが確認できません",
                  {"?", "U?"}},
        CheckCase{"NoDetail",
                  {"--reply", "V?="},
                  false,
                  false,
                  "NXR4 ユニット 接続エラー",
                  "NXR4 ユニットが確認できません",
                  kIdentify},
        CheckCase{"ShortReplies",
                  {"--fault", "short"},
                  false,
                  false,
                  "NXR4 ユニット 接続エラー",
                  "NXR4 ユニットが確認できません",
                  {"?"}},
        CheckCase{"TrickleUnderTheSilenceLimit",
                  {"--fault", "slow", "--slow-gap", "40"},
                  false,
                  false,
                  "NXR4 ユニット接続確認できました : S100",
                  nullptr,
                  kIdentify},
        CheckCase{"GapOverTheSilenceLimit",
                  {"--fault", "slow", "--slow-gap", "160"},
                  false,
                  false,
                  "NXR4 ユニット 接続エラー",
                  "NXR4 ユニットが確認できません",
                  {"?"}},
        CheckCase{"LateUnderTheLimit",
                  {"--fault", "late", "--late-delay", "50"},
                  false,
                  false,
                  "NXR4 ユニット接続確認できました : S100",
                  nullptr,
                  kIdentify},
        CheckCase{"StrayBytesBetweenCommands",
                  {"--fault", "stray"},
                  false,
                  false,
                  "NXR4 ユニット接続確認できました : S100",
                  nullptr,
                  kIdentify}),
    [](const testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

struct SpeedCase {
  const char* name;
  bool box1, box2;
  TBaudRate rate;
  speed_t lineSpeed;
};

class ConnectionSpeed : public E2eTest, public testing::WithParamInterface<SpeedCase> {};

// The speed box decides the rate the port is really set to.
TEST_P(ConnectionSpeed, FollowsTheSpeedBoxes) {
  StartUnit();
  // The boxes are set before Connect(), which opens the port at their rate and leaves them
  // disabled.
  form->CheckBox1->SetChecked(GetParam().box1);
  form->CheckBox2->SetChecked(GetParam().box2);
  Connect();
  ASSERT_NE(CommPort, nullptr);
  EXPECT_EQ(CommPort->BaudRate(), GetParam().rate);
  termios line{};
  // Asks the terminal itself, so a rate the driver stored but did not apply would show up here.
  ASSERT_EQ(::tcgetattr(CommPort->PortHandle(), &line), 0);
  EXPECT_EQ(::cfgetospeed(&line), GetParam().lineSpeed);
  EXPECT_EQ(::cfgetispeed(&line), GetParam().lineSpeed);
}

INSTANTIATE_TEST_SUITE_P(Boxes, ConnectionSpeed,
                         testing::Values(SpeedCase{"NoBox115200", false, false, br115200, B115200},
                                         SpeedCase{"Box1For38400", true, false, br38400, B38400},
                                         SpeedCase{"Box2For57600", false, true, br57600, B57600}),
                         [](const testing::TestParamInfo<SpeedCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(E2eTest, ANewCheckAfterAFailedOperationReplacesTheDriver) {
  // An empty answer to DP? makes Button2's operation fail, which enables CheckBtn again while the
  // first driver still exists.
  StartUnit({"--reply", "DP?="});
  Connect();
  form->Button2->Click();
  ASSERT_EQ(State(), kOperationFailed);
  // Counted while the first driver is alive; if the next check left it behind, the count would be
  // one higher.
  const std::size_t owned = form->ComponentCount();
  form->CheckBox2->SetChecked(true);
  form->CheckBtn->Click();
  EXPECT_EQ(Status(), "NXR4 ユニット接続確認できました : S100");
  EXPECT_EQ(State(), kConnected);
  ASSERT_NE(CommPort, nullptr);
  EXPECT_EQ(CommPort->BaudRate(), br57600);
  EXPECT_EQ(form->ComponentCount(), owned) << "the old driver is gone, the new one owned";
}

TEST_F(E2eTest, AFailedCheckLeavesThePortListOpenForAnotherChoice) {
  StartUnit();
  // The directory for this link is there because StartUnit() ran first.
  fs::create_symlink("/dev/nxr4-test-no-such-device", config.Entry(kCom + 1));
  form->ComboBox1->SetItemIndex(kCom);  // COM4: nothing there
  form->CheckBtn->Click();
  EXPECT_EQ(State(), kNotConnected);
  form->ComboBox1->SetItemIndex(kCom - 1);
  form->CheckBtn->Click();
  EXPECT_EQ(State(), kConnected);
}

TEST_F(E2eTest, QuitClosesThePortFirstAndDestroyingTheWindowReleasesTheDriver) {
  StartUnit();
  Connect();
  form->QuitBtn->Click();
  // Quitting closes the port but keeps the driver object until the form is destroyed; the pointer
  // must then be null, not dangling.
  ASSERT_NE(CommPort, nullptr);
  EXPECT_FALSE(CommPort->Connected());
  form.reset();
  EXPECT_EQ(CommPort, nullptr);
}

}  // namespace
}  // namespace e2e
