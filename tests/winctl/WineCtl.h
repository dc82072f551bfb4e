#pragma once

// nxr4ctl.exe as a technician's script would run it on Windows, here under Wine: each test
// has a Wine prefix of its own (hard-linked from the build's, so its COM ports and its
// calibration record are its own), with nxr4-sim on pseudo-terminals linked as the
// prefix's COM ports.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Child.h"
#include "SimProcess.h"
#include "Trace.h"

namespace winctl {

using Lines = std::vector<std::string>;

using testsupport::Outcome;
using testsupport::Show;

// nxr4ctl.exe under Wine, started; Finish collects it.
class ExeProcess {
 public:
  // program is a Windows program's path or a name Wine finds, such as reg.
  ExeProcess(const std::filesystem::path& prefix, const Lines& args,
             const std::string& program = NXR4CTL_EXE_PATH);
  ~ExeProcess();
  ExeProcess(const ExeProcess&) = delete;
  ExeProcess& operator=(const ExeProcess&) = delete;

  // The Windows program's own process (not Wine's loader), once it runs; -1 if it never did.
  pid_t WindowsPid() const;
  Outcome Finish();

 private:
  testsupport::Child child_;
};

class WinCtlTest : public ::testing::Test {
 protected:
  WinCtlTest();
  ~WinCtlTest() override;

  // A unit on COM<com> of the prefix; its trace is SimTrace(com). Returns its pty.
  std::string StartSim(Lines args, int com);
  std::filesystem::path SimTrace(int com) const;
  std::filesystem::path DosDevice(int com) const;
  Outcome Run(const Lines& args) const;
  // Another program in the prefix, such as Wine's reg.
  Outcome RunProgram(const std::string& program, const Lines& args) const;
  // The prefix's C: drive, and a Unix path as Windows sees it (Z:\...).
  std::filesystem::path DriveC() const;
  static std::string WindowsPath(const std::filesystem::path& path);
  // The lines of the calibration record in the prefix's %LOCALAPPDATA%.
  std::filesystem::path RecordFile() const;
  std::vector<nlohmann::json> Records() const;

  simtest::ScratchConfig scratch_;
  std::filesystem::path prefix_;
  std::vector<std::unique_ptr<simtest::SimProcess>> sims_;
};

// The one JSON object of --json output; null when the output is not exactly that.
nlohmann::json JsonOf(const std::string& out);
using testsupport::AwaitReply;
using testsupport::ToolLines;

}  // namespace winctl
