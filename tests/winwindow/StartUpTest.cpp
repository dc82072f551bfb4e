// nxr4cal.exe's window as a technician meets it under Wine: its layout and start values, its
// frame, the keyboard order, the speed boxes, and a second start while it runs.
#include <chrono>
#include <thread>

#include "ToolWindow.h"

namespace winwin {
namespace {

using namespace std::chrono_literals;

TEST_F(ToolWindow, StartsCentredWithItsLayoutAndStartValues) {
  Start();
  EXPECT_EQ(LayoutDifferences(controls), std::vector<std::string>{});
  EXPECT_EQ(State(), kNotConnected);
  const Json ports = Control(controls, "ComboBox1");
  // The list holds twenty ports and then one empty entry, so COM1 is at index 0 and COM20 at index
  // 19. Connect counts on this when it picks a port by number.
  ASSERT_EQ(ports["items"].size(), 21u);
  EXPECT_EQ(ports["items"][0], "COM1");
  EXPECT_EQ(ports["items"][19], "COM20");
  EXPECT_EQ(ports["items"][20], "");
  // The order matters as much as the text. In Protocol.h an entry's index is its decimal-point
  // code, so "100.000" at index 3 goes with code '3'.
  EXPECT_EQ(Control(controls, "ComboBox3")["items"],
            Json::array({"100000", "10000.0", "1000.00", "100.000", "10.0000", "1.00000"}));
  // Here too the index gives the code: "4.7Hz" is '0', "800Hz" is '9', and "960Hz" at index 10 is
  // 'A'.
  EXPECT_EQ(Control(controls, "ComboBox4")["items"],
            Json::array({"4.7Hz", "7.5Hz", "10Hz", "20Hz", "50Hz", "60Hz", "100Hz", "200Hz",
                         "400Hz", "800Hz", "960Hz"}));
  for (const char* list : {"ComboBox1", "ComboBox3", "ComboBox4"})
    EXPECT_TRUE(Control(controls, list)["droplist"].get<bool>()) << list;
  for (const char* box : {"CheckBox1", "CheckBox2"}) EXPECT_EQ(Control(controls, box)["check"], 0);
  EXPECT_FALSE(Control(controls, "Edit3")["readonly"].get<bool>()) << "an ordinary edit";
  for (const char* button : {"QuitBtn", "CheckBtn", "Button1", "Button2", "Cal_Zero_Btn", "CalBtn"})
    EXPECT_FALSE(Control(controls, button)["tabstop"].get<bool>()) << button;

  const Json styles = Ask({"styles", window});
  EXPECT_TRUE(styles["caption"].get<bool>());
  EXPECT_FALSE(styles["sysmenu"].get<bool>()) << "no system menu, so no close box";
  EXPECT_FALSE(styles["minimizebox"].get<bool>());
  EXPECT_FALSE(styles["maximizebox"].get<bool>());
  EXPECT_FALSE(styles["thickframe"].get<bool>()) << "fixed size";
  EXPECT_EQ(styles["dpi"], 96);
  const Json screen = Ask({"screen"});
  const Json shown = Ask({"find", kTitle, 1000});
  EXPECT_EQ(shown["client"][2], 488);
  EXPECT_EQ(shown["client"][3], 358);
  const Json& frame = shown["window"];
  // The frame is left, top, width and height, and halves are cut to whole pixels. A frame 387 high
  // on a screen 768 high must have its top at (768 - 387) / 2 = 190.
  EXPECT_EQ(frame[1], (screen["height"].get<int>() - frame[3].get<int>()) / 2);
  EXPECT_EQ(frame[0], (screen["width"].get<int>() - frame[2].get<int>()) / 2);
}

TEST_F(ToolWindow, TabGoesThroughTheListsEditsAndBoxesNeverTheButtons) {
  Start();
  // The keys command names no window, so the tool has to be in front before the first Tab is sent.
  ASSERT_TRUE(Ask({"forward", window})["ok"].get<bool>());
  // Sends one Tab and hands the control that had the focus to the focus command. The answer
  // replaces focus, so the next call starts from where this one ended.
  const auto tab = [&](Json& focus) {
    EXPECT_TRUE(Ask({"keys", "tab"})["ok"].get<bool>());
    focus = Ask({"focus", window, focus, 5000})["focus"];
    return NameOf(controls, focus);
  };
  Json focus = Ask({"focus", window})["focus"];
  // One round: eight Tabs from wherever the focus began (the window gives it to the first
  // list), each to another control.
  std::vector<std::string> round;
  for (int i = 0; i < 8; ++i) round.push_back(tab(focus));
  const std::string closing = tab(focus);
  EXPECT_EQ(closing, round.front()) << "the ninth Tab begins the round again";
  // The round may have been recorded from any control, so it is turned until ComboBox1 leads. A
  // round of Edit2, ComboBox3 and so on to CheckBox2, then ComboBox1, compares equal after the
  // turn; only the cyclic order counts.
  const auto first = std::find(round.begin(), round.end(), "ComboBox1");
  ASSERT_NE(first, round.end());
  std::rotate(round.begin(), first, round.end());
  EXPECT_EQ(round, (std::vector<std::string>{"ComboBox1", "Edit2", "ComboBox3", "ComboBox4",
                                             "Edit1", "Edit3", "CheckBox1", "CheckBox2"}));
}

TEST_F(ToolWindow, TheSpeedBoxesExcludeEachOther) {
  Start();
  // Each Read makes a new listing, so the two values come from slightly different moments. A
  // single call can catch the boxes halfway through a change.
  const auto ticks = [&] {
    return std::pair{Read("CheckBox1")["check"].get<int>(), Read("CheckBox2")["check"].get<int>()};
  };
  // Until the boxes show `wanted` (a loaded machine delivers a click late), then a while
  // longer: what they show then is what the click left.
  const auto settled = [&](std::pair<int, int> wanted) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (ticks() != wanted && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(200ms);
    // The last reading is returned whether or not the wanted pair ever came, so a failed
    // comparison prints what the boxes really showed.
    return ticks();
  };
  Click("CheckBox1");
  ASSERT_TRUE(Ask({"await", Handle("CheckBox1"), "38.4k baud", 1000})["ok"].get<bool>());
  EXPECT_EQ(settled({1, 0}), std::pair(1, 0));
  ASSERT_TRUE(Ask({"forward", window})["ok"].get<bool>());
  // This tick goes through the mouse command, unlike the Click calls before and after it, which is
  // why the window is brought forward first.
  ASSERT_TRUE(Ask({"mouse", Handle("CheckBox2")})["ok"].get<bool>());
  EXPECT_EQ(settled({0, 1}), std::pair(0, 1));
  Click("CheckBox2");
  EXPECT_EQ(settled({0, 0}), std::pair(0, 0)) << "both may be unticked";
}

// The window's going and the program's end are checked separately. Wait gives -1 when the program
// is still running after 20 seconds, so a program that closes its window but hangs fails here too.
TEST_F(ToolWindow, QuitEndsTheProgramWithStatus0) {
  Start();
  Click("QuitBtn");
  EXPECT_TRUE(Ask({"gone", window, 10000})["ok"].get<bool>());
  EXPECT_EQ(tool->Wait(20s), 0) << tool->Err();
}

TEST_F(ToolWindow, ASecondStartSaysSoBringsTheFirstForwardAndEndsWith1) {
  Start();
  const Json firstPid = Ask({"find", kTitle, 1000})["pid"];
  const Json own = Ask({"own"});
  ASSERT_TRUE(own["ok"].get<bool>());
  // The driver's own window must be in front at this point. If the first copy were already there,
  // the foreground check at the end would pass without anything having been brought forward.
  ASSERT_EQ(Ask({"foreground"})["hwnd"], own["hwnd"]);

  // Start is not used for the second copy: it would replace tool, and with it the first copy this
  // test still needs. Both run in the same desktop and so share one prefix.
  WinProgram second(desktop, {NXR4CAL_EXE});
  const Json box = Ask({"box", "NXR4_Cal", 60000});
  ASSERT_TRUE(box["ok"].get<bool>()) << box << second.Err();
  EXPECT_EQ(box["text"], "NXR4_Calはすでに起動しています");
  EXPECT_EQ(box["buttons"], Json::array({"OK"}));
  EXPECT_NE(box["pid"], firstPid) << "the second copy's box";
  // "#32770" is the class Windows gives its dialogs, message boxes included, so one visible window
  // of it means that no other box is open.
  const Json boxes = Ask({"windows", {{"class", "#32770"}, {"visible", true}}});
  EXPECT_EQ(boxes["windows"].size(), 1u) << boxes;
  const Json mains = Ask({"windows", {{"title", kTitle}}});
  ASSERT_EQ(mains["windows"].size(), 1u) << "the refused copy makes no window: " << mains;
  EXPECT_EQ(mains["windows"][0]["pid"], firstPid);

  ASSERT_TRUE(Ask({"press", box["hwnd"], "OK"})["ok"].get<bool>());
  // The second copy has to end before the foreground is asked for, so that its message box can no
  // longer be the window in front.
  EXPECT_EQ(second.Wait(20s), 1) << second.Err();
  const Json front = Ask({"foreground"});
  EXPECT_EQ(front["pid"], firstPid) << "the first copy comes forward: " << front;
  // An answer without "iconic" counts as minimized and fails the test.
  EXPECT_FALSE(front.value("iconic", true));
  // The first copy goes on as before.
  Click("QuitBtn");
  EXPECT_EQ(tool->Wait(20s), 0);
}

}  // namespace
}  // namespace winwin
