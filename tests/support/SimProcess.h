#pragma once

// Starts the real nxr4-sim with a port map folder of its own, for tests that need a unit
// on the other end of a pseudo-terminal.
#include <sys/types.h>

#include <csignal>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Child.h"
#include "UniqueFd.h"

namespace simtest {

// Generous: these tests check behaviour, not speed, and CI machines are slow.
inline constexpr std::chrono::seconds kPatience{5};

using Fd = nxr4::UniqueFd;

// One nxr4-sim process; XDG_CONFIG_HOME of the child is `config`.
class SimProcess {
 public:
  SimProcess(const std::filesystem::path& config, const std::vector<std::string>& args);
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;
  ~SimProcess();

  // The next line of its output, or what there is when the deadline passes.
  std::string ReadLine();
  // The device named in the start-up line "... on /dev/pts/N, linked as ...", or empty.
  std::string WaitReady();
  // Exit status, or -1 when it did not end by itself in time.
  int Wait();
  int Stop(int signal = SIGTERM);

 private:
  testsupport::Child child_;
  std::string buffer_;
};

// A scratch folder used as XDG_CONFIG_HOME, removed again at the end.
class ScratchConfig {
 public:
  explicit ScratchConfig(const std::string& tag);
  ~ScratchConfig();
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path Entry(int com) const;

 private:
  std::filesystem::path path_;
};

}  // namespace simtest
