#pragma once

// The real main window on the offscreen platform against nxr4-sim on a pseudo-terminal.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "NXR4_Cal_Main.h"
#include "SimProcess.h"
#include "UiTestSupport.h"

namespace e2e {

// The enabled flags of the controls the operations switch, as one comparable value.
struct ControlState {
  bool button1, button2, calZero, cal, check, box1, box2, portList;
  friend bool operator==(const ControlState&, const ControlState&) = default;
};
std::ostream& operator<<(std::ostream& out, const ControlState& s);

// The window states the operations move between.
inline constexpr ControlState kNotConnected{false, false, false, false, true, true, true, true};
inline constexpr ControlState kConnected{true, true, true, true, false, false, false, false};
inline constexpr ControlState kOperationFailed{true, true, true, true, true, true, true, false};

// Table rows print as their name, so test listings stay readable.
template <class Case>
requires requires(const Case& c) {
  c.name;
}
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class E2eTest : public testing::Test {
 protected:
  static constexpr int kCom = 3;

  E2eTest();
  ~E2eTest() override;

  // Starts the unit on COM3 with these extra options and a trace.
  void StartUnit(const std::vector<std::string>& options = {});
  // Runs the connection check on COM3 and expects it to succeed.
  void Connect();
  // Command lines the unit has received so far, without CR, in order.
  std::vector<std::string> Received() const;
  // Received() from the given position on.
  std::vector<std::string> ReceivedSince(std::size_t position) const;
  ControlState State() const;
  std::string Status() const { return form->Edit3->Text(); }
  // A user's click: what escapes the handler goes to the default error handler.
  void UserClick(fw::TButton* button);

  fw::TApplication& app = uitest::App();
  simtest::ScratchConfig config;
  std::unique_ptr<simtest::SimProcess> unit;
  fw::FormPtr<TFormMain> form;
};

}  // namespace e2e
