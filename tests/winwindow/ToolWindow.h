#pragma once

// nxr4cal.exe under Wine on a desktop of the test's own, against nxr4-sim units on the
// prefix's COM ports, played through the driver.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "Layout.h"
#include "SimProcess.h"
#include "WineDesktop.h"

namespace winwin {

inline const std::string kTitle = "NXR4 設定/校正プログラム";

// The enabled flags of the controls the operations switch, as one comparable value.
struct ControlState {
  bool button1, button2, calZero, cal, check, box1, box2, portList;
  friend bool operator==(const ControlState&, const ControlState&) = default;
};
std::ostream& operator<<(std::ostream& out, const ControlState& s);

inline constexpr ControlState kNotConnected{false, false, false, false, true, true, true, true};
inline constexpr ControlState kConnected{true, true, true, true, false, false, false, false};
inline constexpr ControlState kOperationFailed{true, true, true, true, true, true, true, false};

class ToolWindow : public testing::Test {
 protected:
  static constexpr int kCom = 3;

  ToolWindow();
  ~ToolWindow() override;

  // A unit on COM<com> of the prefix, tracing what it receives.
  void StartUnit(const Lines& options = {}, int com = kCom);
  // nxr4cal.exe (the build's, or `program`), and its window found; the controls' handles are
  // kept (the layout is fixed).
  void Start(const Lines& args = {}, const std::string& program = NXR4CAL_EXE);
  // The connection check on COM<com>, expected to succeed.
  void Connect(int com = kCom);

  Json Handle(const std::string& name) const;
  Json Read(const std::string& name);
  // The status line alone: a window in its long wait answers one message a slice, so a
  // read of every control would outlast the wait.
  std::string Status();
  // Until the status line says this; a test failure when it does not within the limit.
  bool AwaitStatus(const std::string& text, int limitMs = 20000);
  ControlState State();
  Json Ask(const Json& command) { return driver->Ask(command); }
  // A user's click on the named button, checked to have been taken.
  void Click(const std::string& name);
  // The command lines the unit on COM<com> received, without CR.
  Lines Received(int com = kCom) const;

  WineDesktop desktop;
  std::map<int, std::unique_ptr<simtest::SimProcess>> units;
  std::unique_ptr<WinProgram> tool;
  std::unique_ptr<Driver> driver;
  Json window;  // the main window's handle
  Json controls;
};

}  // namespace winwin
