// Figures for nxr4ctl as a whole process:
//  1. `nxr4ctl --port COM1 check` against nxr4-sim, taking turns with a pySerial script that
//     makes the same open and three exchanges as a whole python3 process; medians and ratio;
//     beside them `nxr4ctl --version`, which only starts and ends, for the share of that;
//  2. `nxr4ctl ports --probe` over 20 port map entries: one unit at 38400, three ports that
//     open but never answer, sixteen entries whose adapter is unplugged.
// Usage: ctl_bench [runs]   (20 by default)
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SimProcess.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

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

void CheckAgainstPySerial(int runs) {
  simtest::ScratchConfig config("ctl-bench-check");
  ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
  simtest::SimProcess unit(config.Path(), {"--com", "1"});
  if (unit.WaitReady().empty()) Fail("nxr4-sim did not start");
  const std::vector<std::string> ctl = {NXR4CTL_PATH, "--port", "COM1", "check"};
  const std::vector<std::string> py = {"/usr/bin/python3", PYSERIAL_SCRIPT,
                                       config.Entry(1).string()};
  const std::vector<std::string> bare = {NXR4CTL_PATH, "--version"};
  std::vector<double> ours;
  std::vector<double> theirs;
  std::vector<double> start;
  for (int i = 0; i < runs; ++i) {
    // Taking turns, so that all meet the same machine.
    const Run a = Time(ctl);
    const Run b = Time(py);
    const Run c = Time(bare);
    if (a.status != 0) Fail("nxr4ctl check failed: " + a.out);
    if (b.status != 0) Fail("the pySerial script failed: " + b.out);
    ours.push_back(a.ms);
    theirs.push_back(b.ms);
    start.push_back(c.ms);
  }
  const double ratio = Median(ours) / Median(theirs);
  std::printf("check as a whole process, %d runs each, taking turns\n", runs);
  std::printf("  nxr4ctl   median %7.2f ms  (min %.2f, max %.2f)\n", Median(ours),
              *std::min_element(ours.begin(), ours.end()),
              *std::max_element(ours.begin(), ours.end()));
  std::printf("  pySerial  median %7.2f ms  (min %.2f, max %.2f)\n", Median(theirs),
              *std::min_element(theirs.begin(), theirs.end()),
              *std::max_element(theirs.begin(), theirs.end()));
  std::printf("  nxr4ctl --version (start and end only) median %7.2f ms\n", Median(start));
  std::printf("  median ratio nxr4ctl / pySerial: %.3f (goal <= 0.2)\n", ratio);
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
    const Run run = Time({NXR4CTL_PATH, "ports", "--probe", "--json"});
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    if (run.status != 0 || json["port"] != "COM7" || json["speed"] != 38400)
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
  if (runs <= 0) Fail("usage: ctl_bench [runs]");
  CheckAgainstPySerial(runs);
  Probe(std::max(1, runs / 4));
  return 0;
}
