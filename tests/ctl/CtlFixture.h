#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CtlProcess.h"
#include "SimProcess.h"

namespace ctltest {

// A scratch port map with simulated units on it, each tracing what it received.
class CtlTest : public ::testing::Test {
 protected:
  CtlTest();

  // A unit on COM<com>; returns its device. Its trace is SimTrace(com).
  std::string StartSim(std::vector<std::string> args, int com = 1);
  std::filesystem::path SimTrace(int com = 1) const;
  Outcome Run(const std::vector<std::string>& args) const;
  const std::filesystem::path& Config() const { return config_.Path(); }
  // The calibration record of the test's runs, and its lines as JSON objects (none when
  // it does not exist; a line that is no JSON object fails the test).
  std::filesystem::path RecordFile() const;
  std::vector<Json> Records() const;

  simtest::ScratchConfig config_;
  std::vector<std::unique_ptr<simtest::SimProcess>> sims_;
};

}  // namespace ctltest
