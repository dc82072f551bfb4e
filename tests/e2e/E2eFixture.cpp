/*
 * Runs the real form against a simulator child process, both tied to one scratch folder. The
 * constructor builds the form and points XDG_CONFIG_HOME at that folder; StartUnit launches the
 * child there, and Connect must follow it because it expects the check to succeed. The unit writes
 * trace.txt, which Received parses afresh on each call, while State reads the form's controls.
 */
#include "E2eFixture.h"
#include "Native.h"
#include "TestName.h"

#include <QTest>
#include <cstdlib>
#include <fstream>
#include <ostream>

namespace e2e {

std::ostream& operator<<(std::ostream& out, const ControlState& s) {
  return out << "{Button1 " << s.button1 << ", Button2 " << s.button2 << ", Cal_Zero_Btn "
             << s.calZero << ", CalBtn " << s.cal << ", CheckBtn " << s.check << ", CheckBox1 "
             << s.box1 << ", CheckBox2 " << s.box2 << ", ComboBox1 " << s.portList << "}";
}

E2eTest::E2eTest() : config(simtest::TestName()), form(fw::MakeForm<TFormMain>()) {
  ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
}

E2eTest::~E2eTest() {
  form.reset();  // releases the port before the unit goes
  unit.reset();
}

void E2eTest::StartUnit(const std::vector<std::string>& options) {
  std::vector<std::string> args = {"--com",
                                   std::to_string(kCom),
                                   "--calibration-time",
                                   "100",
                                   "--trace",
                                   (config.Path() / "trace.txt").string()};
  // Extra options come last, so a test can repeat a default: one passes --calibration-time 4000
  // after the 100 above.
  args.insert(args.end(), options.begin(), options.end());
  unit = std::make_unique<simtest::SimProcess>(config.Path(), args);
  // A failed ASSERT returns from this helper only; the calling test carries on.
  ASSERT_FALSE(unit->WaitReady().empty()) << "nxr4-sim did not start";
}

void E2eTest::Connect() {
  // The list counts from 0, so COM3 is index 2.
  form->ComboBox1->SetItemIndex(kCom - 1);
  form->CheckBtn->Click();
  ASSERT_EQ(Status(), "NXR4 ユニット接続確認できました : S100");
  ASSERT_EQ(State(), kConnected);
}

std::vector<std::string> E2eTest::Received() const {
  std::vector<std::string> lines;
  std::ifstream trace(config.Path() / "trace.txt");
  static const std::string kTool = "  tool  ";
  for (std::string line; std::getline(trace, line);) {
    const auto at = line.find(kTool);
    if (at == std::string::npos) continue;
    std::string command = line.substr(at + kTool.size());
    // The trace spells CR as a backslash and an r, two characters to cut.
    if (command.size() >= 2 && command.compare(command.size() - 2, 2, "\\r") == 0) {
      command.resize(command.size() - 2);
    }
    lines.push_back(command);
  }
  return lines;
}

std::vector<std::string> E2eTest::ReceivedSince(std::size_t position) const {
  std::vector<std::string> all = Received();
  // Past the end, the iterator below would be invalid.
  if (position >= all.size()) return {};
  return {all.begin() + static_cast<std::ptrdiff_t>(position), all.end()};
}

ControlState E2eTest::State() const {
  // Positional: the order must match ControlState's fields.
  return {form->Button1->Enabled(),   form->Button2->Enabled(),  form->Cal_Zero_Btn->Enabled(),
          form->CalBtn->Enabled(),    form->CheckBtn->Enabled(), form->CheckBox1->Enabled(),
          form->CheckBox2->Enabled(), form->ComboBox1->Enabled()};
}

void E2eTest::UserClick(fw::TButton* button) {
  form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(fw::WidgetOf(form)));
  QTest::mouseClick(fw::WidgetOf(button), Qt::LeftButton);
}

}  // namespace e2e
