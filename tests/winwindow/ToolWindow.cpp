/*
 * Runs the tool for a test and gives access to its window by control name. Start comes before
 * everything that asks or clicks, because it creates the driver and fills window and controls;
 * StartUnit needs neither. Handle looks names up in the listing kept by Start, while Read and
 * State fetch a new one each time and so see changes. Units write trace files into the desktop's
 * scratch directory, and Received reads them back.
 */
#include "ToolWindow.h"

#include <fstream>

#include "TestName.h"

namespace winwin {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::ostream& operator<<(std::ostream& out, const ControlState& s) {
  return out << "{Button1 " << s.button1 << ", Button2 " << s.button2 << ", Cal_Zero_Btn "
             << s.calZero << ", CalBtn " << s.cal << ", CheckBtn " << s.check << ", CheckBox1 "
             << s.box1 << ", CheckBox2 " << s.box2 << ", ComboBox1 " << s.portList << "}";
}

ToolWindow::ToolWindow() : desktop(simtest::TestName()) {}

// The driver goes first, while there is still a desktop to take its quit command, then the tool,
// then the units it may be talking to. The desktop is the first member declared, so it is
// destroyed last, after this body.
ToolWindow::~ToolWindow() {
  driver.reset();
  tool.reset();
  units.clear();
}

// The link is the prefix's own entry for the port, com3 for COM3, which is how a program in the
// prefix reaches this unit. The trace name must stay the one Received builds.
void ToolWindow::StartUnit(const Lines& options, int com) {
  Lines args = {"--com",
                std::to_string(com),
                "--link",
                desktop.DosDevice(com).string(),
                "--calibration-time",
                "100",
                "--trace",
                (desktop.Scratch() / ("trace-COM" + std::to_string(com))).string()};
  args.insert(args.end(), options.begin(), options.end());
  units[com] = std::make_unique<simtest::SimProcess>(desktop.Scratch(), args);
  ASSERT_FALSE(units[com]->WaitReady().empty()) << "nxr4-sim did not start";
}

void ToolWindow::Start(const Lines& args, const std::string& program) {
  ASSERT_TRUE(desktop.Ready()) << desktop.Why();
  Lines argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  tool = std::make_unique<WinProgram>(desktop, argv);
  // A driver from an earlier Start is kept, so starting again in the same test replaces only the
  // program, its window handle and the control listing.
  if (!driver) driver = std::make_unique<Driver>(desktop);
  const Json found = driver->Ask({"find", kTitle, 60000});
  ASSERT_TRUE(found["ok"].get<bool>()) << found << tool->Err();
  window = found["hwnd"];
  const Json listed = driver->Ask({"controls", window});
  ASSERT_TRUE(listed["ok"].get<bool>()) << listed;
  controls = listed["controls"];
}

void ToolWindow::Connect(int com) {
  // The port list begins with COM1 at index 0, so COM3 is entry 2.
  ASSERT_TRUE(Ask({"select", Handle("ComboBox1"), com - 1})["ok"].get<bool>());
  Click("CheckBtn");
  ASSERT_TRUE(AwaitStatus("NXR4 ユニット接続確認できました : S100"));
  ASSERT_EQ(State(), kConnected);
}

// An unknown name is reported as a test failure and gives handle 0, so the caller can still build
// its command.
Json ToolWindow::Handle(const std::string& name) const {
  const Json c = FindAt(controls, PlaceOf(name));
  EXPECT_FALSE(c.is_null()) << "no " << name << " in the window";
  return c.is_null() ? Json(0) : c["hwnd"];
}

Json ToolWindow::Read(const std::string& name) {
  const Json listed = driver->Ask({"controls", window});
  const Json c = listed.value("controls", Json::array());
  return Control(c, name);
}

std::string ToolWindow::Status() {
  const Json answer = driver->Ask({"text", Handle("Edit3")});
  EXPECT_TRUE(answer["ok"].get<bool>()) << "status line: " << answer;
  return answer.value("text", "");
}

bool ToolWindow::AwaitStatus(const std::string& text, int limitMs) {
  const Json answer = driver->Ask({"await", Handle("Edit3"), text, limitMs});
  EXPECT_TRUE(answer["ok"].get<bool>())
      << "status " << answer.value("text", Json()) << ", not " << text;
  return answer["ok"].get<bool>();
}

// All eight flags come from one listing and so belong to one moment. A control that is not found
// counts as disabled. The values are returned by position and must follow the order of
// ControlState's fields.
ControlState ToolWindow::State() {
  const Json listed = driver->Ask({"controls", window}).value("controls", Json::array());
  const auto on = [&](const char* name) {
    const Json c = FindAt(listed, PlaceOf(name));
    return !c.is_null() && c["enabled"].get<bool>();
  };
  return {on("Button1"),  on("Button2"),   on("Cal_Zero_Btn"), on("CalBtn"),
          on("CheckBtn"), on("CheckBox1"), on("CheckBox2"),    on("ComboBox1")};
}

void ToolWindow::Click(const std::string& name) {
  const Json answer = driver->Ask({"click", Handle(name)});
  ASSERT_TRUE(answer["ok"].get<bool>()) << name << ": " << answer;
}

Lines ToolWindow::Received(int com) const {
  Lines lines;
  std::ifstream trace(desktop.Scratch() / ("trace-COM" + std::to_string(com)));
  // The spaces are part of the mark, as TraceLine puts two on each side of the speaker. From "
  // 1234 ms  tool  V?\r" this keeps "V?"; the ending is a visible backslash and r, two characters,
  // not a CR byte.
  static const std::string kTool = "  tool  ";
  for (std::string line; std::getline(trace, line);) {
    const auto at = line.find(kTool);
    if (at == std::string::npos) continue;
    std::string command = line.substr(at + kTool.size());
    if (command.ends_with("\\r")) command.resize(command.size() - 2);
    lines.push_back(command);
  }
  return lines;
}

}  // namespace winwin
