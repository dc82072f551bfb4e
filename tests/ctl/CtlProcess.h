#pragma once

// Runs the built nxr4ctl as a process, the way a script would: its own port map folder
// (XDG_CONFIG_HOME) and calibration record (XDG_DATA_HOME is its data/), no DISPLAY, stdout and
// stderr captured (or stdout on a terminal), the exit status.
#include <sys/types.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Child.h"
#include "SimProcess.h"
#include "Trace.h"

namespace ctltest {

using testsupport::Outcome;
using testsupport::Show;

class CtlProcess {
 public:
  // terminal: stdout (and stderr) on a pseudo-terminal instead of pipes.
  CtlProcess(const std::filesystem::path& config, const std::vector<std::string>& args,
             bool terminal = false);
  ~CtlProcess();
  CtlProcess(const CtlProcess&) = delete;
  CtlProcess& operator=(const CtlProcess&) = delete;

  void Signal(int signal) { child_.Signal(signal); }
  // Reads everything until it ends (or the patience runs out) and reaps it.
  Outcome Finish();

 private:
  testsupport::Child child_;
};

Outcome RunCtl(const std::filesystem::path& config, const std::vector<std::string>& args);

using Json = nlohmann::json;

// The value at key: one that is not there is no value at all, equal to nothing, null
// included (where operator[] would make it null).
Json At(const Json& object, const std::string& key);

// The one JSON object of --json output; an empty object when the output is not exactly that.
Json JsonOf(const std::string& out);

using testsupport::Exchanges;
using testsupport::ToolLines;

}  // namespace ctltest
