// Figures for nxr4ctl as a whole process:
//  1. `nxr4ctl --port COM1 check` against nxr4-sim, taking turns with a pySerial script that
//     makes the same open and three exchanges as a whole python3 process, and with the floor:
//     a minimal C++ program making them (floor_check); medians and ratios. Beside them
//     `nxr4ctl --version`, which only starts and ends, and an empty C++ program (bare_start);
//  2. `nxr4ctl ports --probe` over 20 port map entries: one unit at 38400, three ports that
//     open but never answer, sixteen entries whose adapter is unplugged.
// Usage: ctl_bench [runs] [other-nxr4ctl]   (20 runs by default). Another build's nxr4ctl
// takes its turns beside this build's, so that a figure before and after is of one run.
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "SimProcess.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string ctlPath = NXR4CTL_PATH;
std::string otherPath;  // another build's, timed in turns beside it; empty: none

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "ctl_bench: %s\n", what.c_str());
  std::exit(1);
}

struct Run {
  double ms = 0;
  int status = -1;
  std::string out;
};

// The program from fork to reaped, its standard output kept.
Run Time(const std::vector<std::string>& argv) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) Fail("pipe");
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  Run run;
  char chunk[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], chunk, sizeof chunk)) > 0;)
    run.out.append(chunk, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

struct Series {
  const char* name;
  std::vector<std::string> argv;
  std::vector<double> ms;
};

void PrintSeries(const Series& s) {
  std::printf("  %-28s median %7.2f ms  (min %.2f, max %.2f)\n", s.name, Median(s.ms),
              *std::min_element(s.ms.begin(), s.ms.end()),
              *std::max_element(s.ms.begin(), s.ms.end()));
}

void CheckAgainstPySerial(int runs) {
  simtest::ScratchConfig config("ctl-bench-check");
  ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
  // The recorded runs write into the scratch folder, never into the user's record.
  ::setenv("XDG_DATA_HOME", (config.Path() / "data").c_str(), 1);
  simtest::SimProcess unit(config.Path(), {"--com", "1"});
  if (unit.WaitReady().empty()) Fail("nxr4-sim did not start");
  const std::string device = config.Entry(1).string();
  std::vector<Series> series = {
      {"nxr4ctl check --no-record", {ctlPath, "--no-record", "--port", "COM1", "check"}, {}},
      {"pySerial script", {"/usr/bin/python3", PYSERIAL_SCRIPT, device}, {}},
      {"floor (minimal C++)", {FLOOR_CHECK_PATH, device}, {}},
      {"nxr4ctl --version", {ctlPath, "--version"}, {}},
      {"empty C++ program", {BARE_START_PATH}, {}},
      // The same with its line in the calibration record (one write, one fdatasync).
      {"nxr4ctl check, recorded", {ctlPath, "--port", "COM1", "check"}, {}},
  };
  if (!otherPath.empty()) {
    series.push_back(
        {"other: check --no-record", {otherPath, "--no-record", "--port", "COM1", "check"}, {}});
    series.push_back({"other: --version", {otherPath, "--version"}, {}});
    series.push_back({"other: check, recorded", {otherPath, "--port", "COM1", "check"}, {}});
  }
  for (int i = 0; i < runs; ++i) {
    // Taking turns, so that all meet the same machine.
    for (Series& s : series) {
      const Run run = Time(s.argv);
      if (run.status != 0) Fail(std::string(s.name) + " failed: " + run.out);
      s.ms.push_back(run.ms);
    }
  }
  const double ctl = Median(series[0].ms), py = Median(series[1].ms), floor = Median(series[2].ms),
               version = Median(series[3].ms), bare = Median(series[4].ms),
               recorded = Median(series[5].ms);
  std::printf("check as a whole process, %d runs each, taking turns\n", runs);
  for (const Series& s : series) PrintSeries(s);
  std::printf("  median ratio nxr4ctl / pySerial: %.3f (goal <= 0.2; the same work, no record)\n",
              ctl / py);
  std::printf("  median ratio recorded / pySerial: %.3f (with its record line)\n", recorded / py);
  std::printf("  median ratio floor / pySerial:   %.3f (the least any program could reach)\n",
              floor / py);
  std::printf("  median ratio nxr4ctl / floor:    %.2f (goal <= 1.3)\n", ctl / floor);
  std::printf("  median ratio recorded / floor:   %.2f\n", recorded / floor);
  std::printf("  start and end: nxr4ctl --version / empty program: %.2f\n", version / bare);
  if (!otherPath.empty()) {
    std::printf(
        "  other build: check / floor %.2f, recorded / floor %.2f, --version / empty %.2f\n",
        Median(series[6].ms) / floor, Median(series[8].ms) / floor, Median(series[7].ms) / bare);
  }
}

// A pseudo-terminal whose far side we hold and never answer on.
struct MutePort {
  MutePort() {
    int slave = -1;
    char name[64] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) Fail("openpty");
    ::close(slave);
    device = name;
  }
  ~MutePort() { ::close(master); }
  int master = -1;
  std::string device;
};

void Probe(int runs) {
  simtest::ScratchConfig config("ctl-bench-probe");
  ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
  simtest::SimProcess unit(config.Path(), {"--com", "7", "--speed", "38400"});
  if (unit.WaitReady().empty()) Fail("nxr4-sim did not start");
  std::vector<std::unique_ptr<MutePort>> mute;
  for (int com : {3, 11, 19}) {
    mute.push_back(std::make_unique<MutePort>());
    fs::create_symlink(mute.back()->device, config.Entry(com));
  }
  for (int com = 1; com <= 20; ++com) {
    if (fs::exists(fs::symlink_status(config.Entry(com)))) continue;
    fs::create_symlink("/dev/nxr4-bench-unplugged-" + std::to_string(com), config.Entry(com));
  }
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const Run run = Time({ctlPath, "ports", "--probe", "--json"});
    nlohmann::json json = nlohmann::json::parse(run.out, nullptr, false);
    if (run.status != 0 || !json.is_object() || json["port"] != "COM7" || json["speed"] != 38400)
      Fail("ports --probe did not find the unit on COM7 at 38400: " + run.out);
    times.push_back(run.ms);
  }
  std::printf("ports --probe, 20 entries (1 unit at 38400, 3 silent, 16 unplugged), %d runs\n",
              runs);
  std::printf("  median %.1f ms, max %.1f ms (goal <= 1500 ms)\n", Median(times),
              *std::max_element(times.begin(), times.end()));
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
  if (runs <= 0) Fail("usage: ctl_bench [runs] [other-nxr4ctl]");
  if (argc > 2) otherPath = argv[2];
  CheckAgainstPySerial(runs);
  Probe(std::max(1, runs / 4));
  return 0;
}
