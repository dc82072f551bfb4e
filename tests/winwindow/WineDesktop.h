#pragma once

// A Windows window under Wine, as the tests see it: an X display and a Wine prefix of the
// test's own (Japanese locale, IPA fonts, Wine's virtual desktop), programs started in it,
// and windrive.exe, the driver through which the test plays the user.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Child.h"
#include "SimProcess.h"
#include "XSession.h"

namespace winwin {

using Json = nlohmann::json;
using Lines = std::vector<std::string>;

class WineDesktop {
 public:
  explicit WineDesktop(const std::string& tag);
  ~WineDesktop();
  WineDesktop(const WineDesktop&) = delete;
  WineDesktop& operator=(const WineDesktop&) = delete;

  // Empty when something could not be set up; Why() says what.
  bool Ready() const { return why_.empty(); }
  const std::string& Why() const { return why_; }
  const std::filesystem::path& Prefix() const { return prefix_; }
  const std::filesystem::path& Scratch() const { return scratch_.Path(); }
  std::filesystem::path DosDevice(int com) const;
  // A Windows program under tests/win/wine-run.sh in this prefix, with its display and
  // locale, leading a process group of its own.
  testsupport::Options Program(const Lines& argv) const;
  // The prefix's %LOCALAPPDATA%.
  std::filesystem::path LocalAppData() const;

 private:
  simtest::ScratchConfig scratch_;
  xtest::XServer x_;
  std::filesystem::path prefix_;
  testsupport::Env env_;
  std::string why_;
};

// A Windows program under tests/win/wine-run.sh in the desktop's prefix; its output goes to
// files (the prefix's services may hold a pipe open).
class WinProgram {
 public:
  WinProgram(const WineDesktop& desktop, const Lines& argv);
  ~WinProgram();
  WinProgram(const WinProgram&) = delete;
  WinProgram& operator=(const WinProgram&) = delete;

  // Exit status once it has ended, -1 if it did not within the limit.
  int Wait(std::chrono::milliseconds limit);
  // The Windows program's own Linux process (named after the .exe), once it runs.
  pid_t WindowsPid(const std::string& exeName) const;
  std::string Out() const;
  std::string Err() const;

 private:
  WinProgram(const WineDesktop& desktop, const Lines& argv, const std::string& name);

  std::filesystem::path out_, err_;
  testsupport::Child child_;
};

class Driver {
 public:
  explicit Driver(const WineDesktop& desktop);
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  // One command, its answer; {"ok": false, "error": ...} when none came in time.
  Json Ask(const Json& command, std::chrono::milliseconds limit = std::chrono::seconds(40));

 private:
  testsupport::Child child_;
  std::string buffer_;
  // After an answer that did not come in time the next line would be that one's.
  bool lost_ = false;
};

}  // namespace winwin
