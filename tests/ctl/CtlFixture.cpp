/*
 * Keeps a test's simulators, tool runs and calibration record under one scratch folder: StartSim
 * puts a simulated unit on its port map, Run calls nxr4ctl against it, and Records reads back the
 * lines those runs left.
 */
#include "CtlFixture.h"

#include "TestName.h"

#include <cstdlib>
#include <fstream>

namespace ctltest {

CtlTest::CtlTest() : config_(simtest::TestName()) {
  // Nothing here may lean on a display, the simulators included.
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
}

std::string CtlTest::StartSim(std::vector<std::string> args, int com) {
  args.insert(args.end(), {"--com", std::to_string(com), "--trace", SimTrace(com).string()});
  sims_.push_back(std::make_unique<simtest::SimProcess>(Config(), args));
  return sims_.back()->WaitReady();
}

std::filesystem::path CtlTest::SimTrace(int com) const {
  return Config() / ("sim-COM" + std::to_string(com) + ".trace");
}

std::filesystem::path CtlTest::RecordFile() const {
  return Config() / "data" / "nxr4cal" / "records.jsonl";
}

std::vector<Json> CtlTest::Records() const {
  std::vector<Json> records;
  std::ifstream in(RecordFile());
  for (std::string line; std::getline(in, line);) {
    // Parsing without exceptions turns a torn line into a discarded value. An empty object takes
    // its place, so records[i] remains line i + 1.
    Json doc = Json::parse(line, nullptr, false);
    EXPECT_TRUE(doc.is_object()) << "not a record: " << line;
    records.push_back(doc.is_object() ? std::move(doc) : Json::object());
  }
  return records;
}

Outcome CtlTest::Run(const std::vector<std::string>& args) const {
  return RunCtl(Config(), args);
}

}  // namespace ctltest
