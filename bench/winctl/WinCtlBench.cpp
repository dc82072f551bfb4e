// nxr4ctl.exe check as a whole process under Wine, taking turns with the floor
// (floor_check.exe: a minimal Windows program making the same open and three exchanges),
// 20 runs each by default, both against nxr4-sim on a COM port of a Wine prefix of the
// bench's own; medians and their ratio beside the goal (<= 1.3).
// Usage: winctl_bench [runs] [other-nxr4ctl.exe]   (needs the Windows build given at
// configure time). Another build's nxr4ctl.exe takes its turns beside this build's, so that
// a figure before and after is of one run.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "SimProcess.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "winctl_bench: %s\n", what.c_str());
  std::exit(1);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// wine PROGRAM ARGS from fork to reaped, its output into a file: the prefix's server and
// services are up already, so nothing of Wine's own start is in the figure but the loader.
double Time(const std::vector<std::string>& argv, const fs::path& out) {
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!std::freopen(out.c_str(), "w", stdout)) ::_exit(126);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    Fail(argv[1] + " failed with status " + std::to_string(WEXITSTATUS(status)));
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
  if (runs <= 0) Fail("usage: winctl_bench [runs] [other-nxr4ctl.exe]");
  const std::string other = argc > 2 ? fs::absolute(argv[2]).string() : "";
  simtest::ScratchConfig scratch("winctl-bench");
  const fs::path prefix = scratch.Path() / "prefix";
  const std::string base = WINE_PREFIX_PATH;
  const std::string run = WINE_RUN_PATH;
  if (Shell("'" + run + "' '" + base + "' cmd /c exit >/dev/null 2>&1") != 0)
    Fail("no Wine prefix at " + base);
  if (Shell("cp -al '" + base + "' '" + prefix.string() + "'") != 0) Fail("cannot copy the prefix");
  ::setenv("WINEPREFIX", prefix.c_str(), 1);
  // Where wine-run.sh keeps the prefix's server folder (tests/win/wine-tmp.sh): the direct
  // wine runs below must find the same server.
  fs::create_directories(prefix.string() + ".tmp");
  ::setenv("TMPDIR", (prefix.string() + ".tmp").c_str(), 1);
  ::setenv("WINEDEBUG", "-all", 1);
  // Up before the first figure: the server, the services and the record's folder.
  Shell("'" + run + "' '" + prefix.string() + "' cmd /c exit >/dev/null 2>&1");
  const fs::path link = prefix / "dosdevices" / "com60";
  fs::remove(link);
  simtest::SimProcess unit(scratch.Path(), {"--com", "60", "--link", link.string()});
  if (unit.WaitReady().empty()) Fail("nxr4-sim did not start");

  struct Series {
    const char* name;
    std::vector<std::string> argv;
    std::vector<double> ms;
  };
  std::vector<Series> series = {
      {"nxr4ctl.exe check --no-record",
       {"wine", NXR4CTL_EXE_PATH, "--no-record", "--port", "COM60", "check"},
       {}},
      {"floor_check.exe", {"wine", FLOOR_CHECK_EXE_PATH, R"(\\.\COM60)"}, {}},
      {"nxr4ctl.exe check, recorded", {"wine", NXR4CTL_EXE_PATH, "--port", "COM60", "check"}, {}},
  };
  if (!other.empty()) {
    series.push_back({"other: check --no-record",
                      {"wine", other, "--no-record", "--port", "COM60", "check"},
                      {}});
    series.push_back({"other: check, recorded", {"wine", other, "--port", "COM60", "check"}, {}});
  }
  const fs::path out = scratch.Path() / "out.txt";
  for (auto& s : series) Time(s.argv, out);  // each program's first start, not counted
  for (int i = 0; i < runs; ++i)
    for (auto& s : series) s.ms.push_back(Time(s.argv, out));

  std::printf("check as a whole process under Wine, %d runs each, taking turns\n", runs);
  for (const auto& s : series)
    std::printf("  %-30s median %7.2f ms  (min %.2f, max %.2f)\n", s.name, Median(s.ms),
                *std::min_element(s.ms.begin(), s.ms.end()),
                *std::max_element(s.ms.begin(), s.ms.end()));
  std::printf("  median ratio nxr4ctl.exe / floor: %.3f (goal <= 1.3)\n",
              Median(series[0].ms) / Median(series[1].ms));
  std::printf("  median ratio recorded / floor:    %.3f (with its record line)\n",
              Median(series[2].ms) / Median(series[1].ms));
  if (!other.empty()) {
    std::printf("  other build: check / floor %.3f, recorded / floor %.3f\n",
                Median(series[3].ms) / Median(series[1].ms),
                Median(series[4].ms) / Median(series[1].ms));
  }
  Shell("wineserver -k >/dev/null 2>&1");
  return 0;
}
