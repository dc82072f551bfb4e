#pragma once

// Runs the built nxr4ctl as a process, the way a script would: its own port map folder
// (XDG_CONFIG_HOME) and calibration record (XDG_DATA_HOME is its data/), no DISPLAY, stdout and
// stderr captured (or stdout on a terminal), the exit status.
#include <sys/types.h>

#include <QJsonObject>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "SimProcess.h"

namespace ctltest {

struct Outcome {
  int status = -1;  // exit status; 128 + n when a signal n ended it; -1 when it hung
  std::string out;
  std::string err;
};

class CtlProcess {
 public:
  // terminal: stdout (and stderr) on a pseudo-terminal instead of pipes.
  CtlProcess(const std::filesystem::path& config, const std::vector<std::string>& args,
             bool terminal = false);
  ~CtlProcess();
  CtlProcess(const CtlProcess&) = delete;
  CtlProcess& operator=(const CtlProcess&) = delete;

  void Signal(int signal);
  // Reads everything until it ends (or the patience runs out) and reaps it.
  Outcome Finish();

 private:
  pid_t pid_ = -1;
  simtest::Fd out_;
  simtest::Fd err_;
  bool terminal_ = false;
};

Outcome RunCtl(const std::filesystem::path& config, const std::vector<std::string>& args);

// The one JSON object of --json output; an empty object when the output is not exactly that.
QJsonObject JsonOf(const std::string& out);

// The command lines the simulator received, in order, from its --trace file.
std::vector<std::string> ToolLines(const std::filesystem::path& trace);
// Both sides of every exchange ("tool  ?\r", "unit  OK\r"), without the time stamps.
std::vector<std::string> Exchanges(const std::filesystem::path& trace);

}  // namespace ctltest
