// The driver proved on the bare Win32 window (bare_window.exe: the tool's layout, and a
// status line that tells what reached it): it finds, reads and acts as the window tests
// need, and its checks fail where the window differs.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "Layout.h"
#include "TestName.h"
#include "WineDesktop.h"

namespace winwin {
namespace {

using namespace std::chrono_literals;

const std::string kTitle = "NXR4 設定/校正プログラム";

class BareWindow : public testing::Test {
 protected:
  BareWindow() : desktop(simtest::TestName()) {}

  // Every other helper needs what this sets: the desktop must be ready before the program starts
  // on it, and the handle found here is what later commands act on. The options go after the
  // executable's path, as the bare window's own arguments.
  void Start(const Lines& options = {}) {
    ASSERT_TRUE(desktop.Ready()) << desktop.Why();
    Lines argv = {BARE_WINDOW_EXE};
    argv.insert(argv.end(), options.begin(), options.end());
    program = std::make_unique<WinProgram>(desktop, argv);
    driver = std::make_unique<Driver>(desktop);
    const Json found = driver->Ask({"find", kTitle, 30000});
    ASSERT_TRUE(found["ok"].get<bool>()) << found << program->Err();
    window = found["hwnd"];
  }

  // The list is asked for anew at each call, so it shows the controls as they are at that moment.
  // An answer without a list becomes an empty array, next to the failure already recorded.
  Json Controls() {
    const Json answer = driver->Ask({"controls", window});
    EXPECT_TRUE(answer["ok"].get<bool>()) << answer;
    return answer.value("controls", Json::array());
  }
  // The control is looked up by class and position, never by its text, so the handle is still
  // found after a test has changed the text.
  Json Handle(const std::string& name) { return Control(Controls(), name).value("hwnd", Json()); }
  // Read once, without waiting: for a text that must not have changed. A text still to come needs
  // AwaitStatus.
  Json Status() { return Control(Controls(), "Edit3").value("text", Json()); }
  // Until the status line says this (the program handles what the driver sends in its turn).
  void AwaitStatus(const std::string& text) {
    const Json answer = driver->Ask({"await", Handle("Edit3"), text, 10000});
    EXPECT_TRUE(answer["ok"].get<bool>()) << answer;
  }

  // Declared first and so destroyed last: the program and the driver are both built on this
  // desktop.
  WineDesktop desktop;
  std::unique_ptr<WinProgram> program;
  std::unique_ptr<Driver> driver;
  Json window;
};

TEST_F(BareWindow, HasTheWindowsLayoutFoundByClassAndPlace) {
  Start();
  const Json controls = Controls();
  EXPECT_EQ(LayoutDifferences(controls), std::vector<std::string>{});
  const Json ports = Control(controls, "ComboBox1");
  // An assertion that stops the test, as the lines below index up to entry 20. Entries count from
  // zero, so entry 19 is COM20 and an empty entry follows it.
  ASSERT_EQ(ports["items"].size(), 21u);
  EXPECT_EQ(ports["items"][19], "COM20");
  EXPECT_EQ(ports["items"][20], "");
  EXPECT_EQ(ports["selected"], 0);
  EXPECT_TRUE(ports["droplist"].get<bool>());
  EXPECT_EQ(Control(controls, "CheckBox1")["check"], 0);
  // ADisabledButtonCannotBeClicked relies on this button being disabled from the start.
  EXPECT_FALSE(Control(controls, "Button1")["enabled"].get<bool>());
  EXPECT_TRUE(Control(controls, "Edit3")["tabstop"].get<bool>());
  EXPECT_FALSE(Control(controls, "QuitBtn")["tabstop"].get<bool>());
}

// One way to make the bare window differ, and the exact lines LayoutDifferences must then give, in
// the layout's order.
struct Broken {
  const char* name;
  Lines options;
  std::vector<std::string> differences;
};

// googletest finds this by the argument's type and prints the case's name with a failure instead
// of the struct's bytes.
void PrintTo(const Broken& c, std::ostream* out) {
  *out << c.name;
}

// BareWindow is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class LayoutCheck : public BareWindow, public testing::WithParamInterface<Broken> {};

// The whole list is compared, so a difference reported beyond the expected ones fails as well as
// one left out.
TEST_P(LayoutCheck, NamesWhatDiffers) {
  Start(GetParam().options);
  EXPECT_EQ(LayoutDifferences(Controls()), GetParam().differences);
}

// Leaving out a panel takes its child with it: Cal_Zero_Btn sits at 48,24 inside Panel2, and
// 272+48, 56+24 gives the 320,80 reported. In the two text cases the control is still found by its
// place, so only its text is named. The case names become part of the test names, which may hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Driver, LayoutCheck,
    testing::Values(Broken{"StatusLineMissing", {"--omit", "Edit3"}, {"Edit3: no Edit at 24,16"}},
                    Broken{"PanelMissingWithItsButton",
                           {"--omit", "Panel2"},
                           {"Panel2: no control at 272,56", "Cal_Zero_Btn: no Button at 320,80"}},
                    Broken{"TextDiffers",
                           {"--text", "Edit1=+050001"},
                           {"Edit1: text \"+050001\", not \"+050000\""}},
                    Broken{"CaptionDiffers",
                           {"--text", "QuitBtn=終 了"},
                           {"QuitBtn: text \"終 了\", not \"終了\""}}),
    [](const testing::TestParamInfo<Broken>& info) { return std::string(info.param.name); });

TEST_F(BareWindow, AClickReachesTheButtonAndItsMessageBoxIsReadAndDismissed) {
  Start();
  ASSERT_TRUE(driver->Ask({"click", Handle("CheckBtn")})["ok"].get<bool>());
  const Json box = driver->Ask({"box", "箱", 10000});
  ASSERT_TRUE(box["ok"].get<bool>()) << box;
  EXPECT_EQ(box["text"], "日本語の本文です");
  EXPECT_EQ(box["buttons"], Json::array({"OK"}));
  EXPECT_EQ(box["owner"], window);
  // The box is modal: the window behind it takes no click.
  const Json refused = driver->Ask({"click", Handle("QuitBtn")});
  EXPECT_FALSE(refused["ok"].get<bool>());
  // Not the "disabled" that a greyed button gives: here the button itself is enabled and its
  // window is not.
  EXPECT_EQ(refused["error"], "its window is disabled");
  EXPECT_TRUE(driver->Ask({"press", box["hwnd"], "OK"})["ok"].get<bool>());
  EXPECT_TRUE(driver->Ask({"gone", box["hwnd"], 10000})["ok"].get<bool>());
  // The program's own word that it went on after the box, beyond the box's disappearance.
  AwaitStatus("box closed");
  EXPECT_FALSE(driver->Ask({"box", "箱", 200})["ok"].get<bool>());
}

TEST_F(BareWindow, ADisabledButtonCannotBeClicked) {
  Start();
  const Json answer = driver->Ask({"click", Handle("Button1")});
  EXPECT_FALSE(answer["ok"].get<bool>());
  EXPECT_EQ(answer["error"], "disabled");
  // Still the starting text, so nothing of the refused click reached the program.
  EXPECT_EQ(Status(), "COM番号を選んで接続確認して下さい");
}

TEST_F(BareWindow, TheMouseClicksACheckBoxAtItsCentre) {
  Start();
  // Mouse input goes to whatever window lies under the pointer, so this one must be in front
  // first.
  ASSERT_TRUE(driver->Ask({"forward", window})["ok"].get<bool>());
  ASSERT_TRUE(driver->Ask({"mouse", Handle("CheckBox2")})["ok"].get<bool>());
  AwaitStatus("check 57.6k baud 1");
  EXPECT_EQ(Control(Controls(), "CheckBox2")["check"], 1);
  // The other box keeps its state: the two do not exclude each other as radio buttons would.
  EXPECT_EQ(Control(Controls(), "CheckBox1")["check"], 0);
}

TEST_F(BareWindow, AChosenEntryIsSelectedAndTheParentTold) {
  Start();
  // Entry 20 is the empty one at the end of the list, hence the empty text expected below.
  ASSERT_TRUE(driver->Ask({"select", Handle("ComboBox1"), 20})["ok"].get<bool>());
  AwaitStatus("select 0 20");
  const Json ports = Control(Controls(), "ComboBox1");
  EXPECT_EQ(ports["selected"], 20);
  EXPECT_EQ(ports["text"], "");
  // Inside a panel: the panel passes the notice on.
  ASSERT_TRUE(driver->Ask({"select", Handle("ComboBox4"), 10})["ok"].get<bool>());
  AwaitStatus("select 4 10");
  EXPECT_EQ(Control(Controls(), "ComboBox4")["text"], "960Hz");
  // Entry 10 is the last of this list, so 11 is the first index past its end and must be refused.
  EXPECT_FALSE(driver->Ask({"select", Handle("ComboBox4"), 11})["ok"].get<bool>());
}

TEST_F(BareWindow, TextIsSetAndTyped) {
  Start();
  ASSERT_TRUE(driver->Ask({"settext", Handle("Edit1"), "-012345"})["ok"].get<bool>());
  EXPECT_EQ(Control(Controls(), "Edit1")["text"], "-012345");
  ASSERT_TRUE(driver->Ask({"forward", window})["ok"].get<bool>());
  ASSERT_TRUE(driver->Ask({"mouse", Handle("Edit2")})["ok"].get<bool>());
  // The click leaves the caret wherever it fell in the text. End puts it after "050000", so that
  // typing "7番" gives "0500007番".
  ASSERT_TRUE(driver->Ask({"keys", "end"})["ok"].get<bool>());
  ASSERT_TRUE(driver->Ask({"type", "7番"})["ok"].get<bool>());
  // Typed input is handled in the program's own time, so the text is awaited, not read at once.
  const Json answer = driver->Ask({"await", Handle("Edit2"), "0500007番", 10000});
  EXPECT_TRUE(answer["ok"].get<bool>()) << answer;
}

TEST_F(BareWindow, TabGoesThroughTheTabStopsInOrder) {
  Start();
  ASSERT_TRUE(driver->Ask({"forward", window})["ok"].get<bool>());
  // One list serves the whole test: only the focus moves, and the handles stay the same.
  const Json controls = Controls();
  std::vector<std::string> order;
  Json focus = driver->Ask({"focus", window})["focus"];
  // Eight tab stops and one step more, which shows the order wrapping round to ComboBox1.
  for (int i = 0; i < 9; ++i) {
    ASSERT_TRUE(driver->Ask({"keys", "tab"})["ok"].get<bool>());
    // The focus before the key goes along with the question, so that the new place can be told
    // from the old one.
    focus = driver->Ask({"focus", window, focus, 5000})["focus"];
    order.push_back(NameOf(controls, focus));
  }
  EXPECT_EQ(order,
            (std::vector<std::string>{"ComboBox1", "Edit2", "ComboBox3", "ComboBox4", "Edit1",
                                      "Edit3", "CheckBox1", "CheckBox2", "ComboBox1"}));
  // Back from ComboBox1, the first stop, wraps to the last.
  ASSERT_TRUE(driver->Ask({"keys", "shift+tab"})["ok"].get<bool>());
  focus = driver->Ask({"focus", window, focus, 5000})["focus"];
  EXPECT_EQ(NameOf(controls, focus), "CheckBox2");
}

TEST_F(BareWindow, APingIsAnsweredInAWaitThatLetsSentMessagesInAndNotInAHang) {
  Start();
  ASSERT_TRUE(driver->Ask({"click", Handle("Cal_Zero_Btn")})["ok"].get<bool>());
  AwaitStatus("click ゼロ校正");
  const Json waiting = driver->Ask({"ping", window, 500});
  EXPECT_TRUE(waiting["answered"].get<bool>()) << waiting;
  EXPECT_LT(waiting["ms"].get<double>(), 500);
  // The first wait must be over before the next click, or the second ping would not meet the Sleep
  // alone.
  AwaitStatus("wait done");

  ASSERT_TRUE(driver->Ask({"click", Handle("CalBtn")})["ok"].get<bool>());
  // A ping sent too early could be answered before the click is handled, and the hang would go
  // unseen.
  std::this_thread::sleep_for(1s);  // inside its Sleep by now
  const Json hung = driver->Ask({"ping", window, 500});
  EXPECT_FALSE(hung["answered"].get<bool>()) << hung;
  // A ping that gave up at once would also count as unanswered. The lower bound shows that it
  // waited out its 500 ms, with 50 ms allowed for timing.
  EXPECT_GE(hung["ms"].get<double>(), 450);
  AwaitStatus("sleep done");
}

TEST_F(BareWindow, StylesCentringAndTheForegroundAreRead) {
  Start();
  const Json styles = driver->Ask({"styles", window});
  EXPECT_TRUE(styles["caption"].get<bool>());
  EXPECT_FALSE(styles["sysmenu"].get<bool>());
  EXPECT_FALSE(styles["minimizebox"].get<bool>());
  EXPECT_FALSE(styles["maximizebox"].get<bool>());
  EXPECT_FALSE(styles["thickframe"].get<bool>());
  EXPECT_EQ(styles["dpi"], 96);
  const Json screen = driver->Ask({"screen"});
  const Json shown = driver->Ask({"find", kTitle, 1000});
  const Json& frame = shown["window"];
  // The frame is x, y, width, height, and the halving drops a fraction: a frame 495 wide on a
  // screen 1024 wide starts at 264.
  EXPECT_EQ(frame[0], (screen["width"].get<int>() - frame[2].get<int>()) / 2);
  EXPECT_EQ(frame[1], (screen["height"].get<int>() - frame[3].get<int>()) / 2);
  EXPECT_EQ(shown["client"][2], 488);
  EXPECT_EQ(shown["client"][3], 358);

  // The driver's own window takes the foreground first. Otherwise the program's window might be in
  // front already, and the check of "forward" would prove nothing.
  const Json own = driver->Ask({"own"});
  ASSERT_TRUE(own["ok"].get<bool>());
  EXPECT_EQ(driver->Ask({"foreground"})["hwnd"], own["hwnd"]);
  ASSERT_TRUE(driver->Ask({"forward", window})["ok"].get<bool>());
  EXPECT_EQ(driver->Ask({"foreground"})["hwnd"], window);
}

TEST_F(BareWindow, QuitEndsItWithStatus0AndAWindowNotThereIsNotFound) {
  Start();
  ASSERT_TRUE(driver->Ask({"click", Handle("QuitBtn")})["ok"].get<bool>());
  EXPECT_TRUE(driver->Ask({"gone", window, 10000})["ok"].get<bool>());
  // The window's going is not yet the end of the process, so the exit status is waited for
  // separately.
  EXPECT_EQ(program->Wait(20s), 0) << program->Err();
  const Json missing = driver->Ask({"find", kTitle, 300});
  EXPECT_FALSE(missing["ok"].get<bool>());
  EXPECT_EQ(missing["error"], "no window titled " + kTitle);
}

}  // namespace
}  // namespace winwin
