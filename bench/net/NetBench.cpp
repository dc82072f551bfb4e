// `nxr4ctl check` through ser2net on 127.0.0.1 (RFC 2217, chardelay off) beside pySerial's
// rfc2217:// client making the same open and three exchanges, and beside nxr4ctl on the
// unit's pty directly; whole processes taking turns, medians and both ratios.
// Usage: net_bench [runs]   (20 by default)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Ser2Net.h"
#include "SimProcess.h"
#include "Timed.h"

namespace {

using benchsupport::Median;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "net_bench: %s\n", what.c_str());
  std::exit(1);
}

// From fork to reaped, its output dropped; the exit status.
int Time(const std::vector<std::string>& argv, double& ms) {
  const benchsupport::Timed run = benchsupport::Run({.argv = argv});
  ms = run.ms;
  return run.status;
}

struct Series {
  const char* name;
  std::vector<std::string> argv;
  std::vector<double> ms;
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  simtest::ScratchConfig config("net-bench");
  ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
  ::setenv("XDG_DATA_HOME", (config.Path() / "data").c_str(), 1);
  simtest::SimProcess unit(config.Path(), {"--com", "1"});
  if (unit.WaitReady().empty()) Fail("nxr4-sim did not start");
  const std::string device = std::filesystem::read_symlink(config.Entry(1)).string();
  nettest::Ser2Net server(config.Path() / "ser2net", device);
  const std::string url = server.Rfc2217Url();
  Series series[] = {
      {"nxr4ctl via ser2net", {NXR4CTL_PATH, "--no-record", "--port", url, "check"}, {}},
      {"pySerial rfc2217://", {"/usr/bin/python3", PYSERIAL_SCRIPT, url}, {}},
      {"nxr4ctl on the pty", {NXR4CTL_PATH, "--no-record", "--port", "COM1", "check"}, {}},
  };
  for (int i = 0; i < runs; ++i) {
    for (auto& s : series) {
      double ms = 0;
      if (Time(s.argv, ms) != 0) Fail(std::string(s.name) + " failed");
      s.ms.push_back(ms);
    }
  }
  std::printf("check as a whole process, %d runs each, taking turns\n", runs);
  for (const auto& s : series)
    std::printf("  %-22s median %7.2f ms  (min %.2f, max %.2f)\n", s.name, Median(s.ms),
                *std::min_element(s.ms.begin(), s.ms.end()),
                *std::max_element(s.ms.begin(), s.ms.end()));
  const double net = Median(series[0].ms), py = Median(series[1].ms), direct = Median(series[2].ms);
  std::printf("  median ratio via ser2net / pySerial rfc2217://: %.3f\n", net / py);
  std::printf("  median ratio via ser2net / on the pty:          %.3f (goal <= 1.5)\n",
              net / direct);
  return 0;
}
