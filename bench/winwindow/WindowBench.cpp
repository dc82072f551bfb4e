// The window under Wine against the floor, the same window on bare Win32 (bare_window.exe),
// in one desktop and one run, ratios printed beside their goals:
//  1. start to window shown (visible, answering, nothing left to paint), both programs
//     launched by the driver inside the prefix, taking turns; goal <= 1.2 x the floor;
//  2. processor time of nxr4cal.exe (its Wine process, from /proc) during a 6 s zero
//     calibration the unit never answers, as a share of one core; goal <= 1 %; beside it
//     the bare window's 3 s wait on MsgWaitForMultipleObjects;
//  3. a silent unit's connection check from the click to the message box; goal <= the
//     presence test's 100 ms plus 5 ms; beside it the bare window's click to its box.
// Without nxr4cal.exe in the Windows build only the floor's figures are printed.
// Usage: winwindow_bench [runs]   (default 10)
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Layout.h"
#include "WineDesktop.h"

namespace {

namespace fs = std::filesystem;
using winwin::Json;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string kTitle = "NXR4 設定/校正プログラム";

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "winwindow_bench: %s\n", what.c_str());
  std::exit(1);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string WindowsPath(const fs::path& path) {
  std::string text = "Z:" + path.string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

Json Must(winwin::Driver& driver, const Json& command) {
  Json answer = driver.Ask(command);
  if (!answer.value("ok", false)) Fail(command.dump() + ": " + answer.dump());
  return answer;
}

Json Handle(winwin::Driver& driver, const Json& window, const std::string& name) {
  const Json controls = Must(driver, {"controls", window})["controls"];
  const Json c = winwin::FindAt(controls, winwin::PlaceOf(name));
  if (c.is_null()) Fail("no " + name + " in the window");
  return c["hwnd"];
}

// Milliseconds of processor time (user and system) of the Wine process running this .exe
// in the prefix.
double CpuMs(const std::string& exeName, const fs::path& prefix) {
  const std::string wanted = "WINEPREFIX=" + prefix.string();
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream comm(entry.path() / "comm");
    std::string name;
    if (!std::getline(comm, name) || name != exeName) continue;
    std::ifstream environ(entry.path() / "environ");
    std::string env((std::istreambuf_iterator<char>(environ)), {});
    if (env.find(wanted + '\0') == std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::vector<std::string> f;
    for (std::string word; fields >> word;) f.push_back(word);
    const double ticks = std::stod(f[11]) + std::stod(f[12]);  // utime, stime
    return 1000.0 * ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }
  Fail("no process " + exeName + " in " + prefix.string());
}

struct Program {
  const char* name;
  std::string exe;      // Linux path
  std::string exeName;  // its process name
};

double StartOnce(winwin::Driver& driver, const Program& p) {
  const Json pid = Must(driver, {"launch", "\"" + WindowsPath(p.exe) + "\""})["pid"];
  const Json shown = Must(driver, {"shown", pid, kTitle, 60000});
  Must(driver, {"click", Handle(driver, shown["hwnd"], "QuitBtn")});
  const Json ended = Must(driver, {"exit", pid, 20000});
  if (ended["status"] != 0) Fail(std::string(p.name) + " ended with " + ended["status"].dump());
  return shown["ms"].get<double>();
}

void StartUp(winwin::Driver& driver, const std::vector<Program>& programs, int runs) {
  std::vector<std::vector<double>> ms(programs.size());
  for (const auto& p : programs) StartOnce(driver, p);  // each program's first start, not counted
  for (int i = 0; i < runs; ++i)
    for (std::size_t k = 0; k < programs.size(); ++k)
      ms[k].push_back(StartOnce(driver, programs[k]));
  std::printf("start to window shown, %d runs each, taking turns\n", runs);
  for (std::size_t k = 0; k < programs.size(); ++k)
    std::printf("  %-16s median %8.1f ms  (min %.1f, max %.1f)\n", programs[k].name, Median(ms[k]),
                *std::min_element(ms[k].begin(), ms[k].end()),
                *std::max_element(ms[k].begin(), ms[k].end()));
  if (programs.size() > 1)
    std::printf("  median ratio nxr4cal.exe / bare window: %.3f (goal <= 1.2)\n",
                Median(ms[1]) / Median(ms[0]));
}

// The driver's await, polled: the status line during a wait answers (sent messages).
void AwaitStatus(winwin::Driver& driver, const Json& status, const std::string& text, int ms) {
  Must(driver, {"await", status, text, ms});
}

// Returns the median click to box: what Wine's message box costs any program.
double BareFloor(winwin::Driver& driver, const winwin::WineDesktop& desktop, int runs) {
  const Json pid = Must(driver, {"launch", "\"" + WindowsPath(BARE_WINDOW_EXE) + "\""})["pid"];
  const Json window = Must(driver, {"shown", pid, kTitle, 60000})["hwnd"];
  const Json status = Handle(driver, window, "Edit3");
  Must(driver, {"click", Handle(driver, window, "Cal_Zero_Btn")});
  AwaitStatus(driver, status, "click ゼロ校正", 10000);
  // Nothing is asked of the window while it waits: every question would cost it time.
  const double cpu = CpuMs("bare_window.exe", desktop.Prefix());
  const auto start = Clock::now();
  std::this_thread::sleep_for(2500ms);
  const double used = CpuMs("bare_window.exe", desktop.Prefix()) - cpu;
  const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  AwaitStatus(driver, status, "wait done", 10000);
  std::printf(
      "bare window, 3 s wait on MsgWaitForMultipleObjects: cpu %.1f ms in %.0f ms = %.3f %%"
      " of a core\n",
      used, wall, 100.0 * used / wall);
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const Json box = Must(driver, {"clickbox", Handle(driver, window, "CheckBtn"), "箱", 5000});
    ms.push_back(box["ms"].get<double>());
    Must(driver, {"press", box["hwnd"], "OK"});
    Must(driver, {"gone", box["hwnd"], 5000});
  }
  std::printf("bare window, click to its message box: median %.2f ms (max %.2f)\n", Median(ms),
              *std::max_element(ms.begin(), ms.end()));
  Must(driver, {"click", Handle(driver, window, "QuitBtn")});
  Must(driver, {"exit", pid, 20000});
  return Median(ms);
}

void Tool(winwin::Driver& driver, const winwin::WineDesktop& desktop, int runs, double boxFloor) {
  simtest::SimProcess calm(
      desktop.Scratch(), {"--com", "3", "--link", desktop.DosDevice(3).string(), "--reply", "CZ="});
  simtest::SimProcess silent(
      desktop.Scratch(),
      {"--com", "4", "--link", desktop.DosDevice(4).string(), "--fault", "silent"});
  if (calm.WaitReady().empty() || silent.WaitReady().empty()) Fail("nxr4-sim did not start");
  const Json pid = Must(driver, {"launch", "\"" + WindowsPath(NXR4CAL_EXE) + "\""})["pid"];
  const Json window = Must(driver, {"shown", pid, kTitle, 60000})["hwnd"];
  const Json status = Handle(driver, window, "Edit3");
  Must(driver, {"select", Handle(driver, window, "ComboBox1"), 2});
  Must(driver, {"click", Handle(driver, window, "CheckBtn")});
  AwaitStatus(driver, status, "NXR4 ユニット接続確認できました : S100", 10000);
  Must(driver, {"click", Handle(driver, window, "Cal_Zero_Btn")});
  AwaitStatus(driver, status, "ゼロ校正開始 ... ", 10000);
  const double cpu = CpuMs("nxr4cal.exe", desktop.Prefix());
  const auto start = Clock::now();
  std::this_thread::sleep_for(5s);
  const double used = CpuMs("nxr4cal.exe", desktop.Prefix()) - cpu;
  const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  AwaitStatus(driver, status, "ゼロ校正エラー ... ", 20000);
  std::printf(
      "nxr4cal.exe, 6 s zero calibration, no answer: cpu %.1f ms in %.0f ms = %.3f %% of"
      " a core (goal <= 1 %%)\n",
      used, wall, 100.0 * used / wall);

  // A check that found its unit holds the port list until the next check: a new window
  // chooses the silent unit's port, and after a failed check the list stays open.
  Must(driver, {"click", Handle(driver, window, "QuitBtn")});
  Must(driver, {"exit", pid, 20000});
  const Json again = Must(driver, {"launch", "\"" + WindowsPath(NXR4CAL_EXE) + "\""})["pid"];
  const Json checking = Must(driver, {"shown", again, kTitle, 60000})["hwnd"];
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    Must(driver, {"select", Handle(driver, checking, "ComboBox1"), 3});
    const Json box =
        Must(driver, {"clickbox", Handle(driver, checking, "CheckBtn"), "NXR4 Cal", 5000});
    ms.push_back(box["ms"].get<double>());
    Must(driver, {"press", box["hwnd"], "OK"});
    Must(driver, {"gone", box["hwnd"], 5000});
  }
  std::printf(
      "nxr4cal.exe, silent unit, click to message box: median %.2f ms (max %.2f;"
      " goal <= 105 ms)\n",
      Median(ms), *std::max_element(ms.begin(), ms.end()));
  std::printf("  less the bare window's click to box (%.2f ms): %.2f ms\n", boxFloor,
              Median(ms) - boxFloor);
  Must(driver, {"click", Handle(driver, checking, "QuitBtn")});
  Must(driver, {"exit", again, 20000});
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 10;
  if (runs <= 0) Fail("usage: winwindow_bench [runs]");
  winwin::WineDesktop desktop("winwindow-bench");
  if (!desktop.Ready()) Fail(desktop.Why());
  winwin::Driver driver(desktop);
  std::vector<Program> programs = {{"bare window", BARE_WINDOW_EXE, "bare_window.exe"}};
  const bool haveTool = fs::exists(NXR4CAL_EXE);
  if (haveTool) programs.push_back({"nxr4cal.exe", NXR4CAL_EXE, "nxr4cal.exe"});
  StartUp(driver, programs, runs);
  const double boxFloor = BareFloor(driver, desktop, runs);
  if (haveTool)
    Tool(driver, desktop, runs, boxFloor);
  else
    std::printf("no %s: the window's own figures need it\n", NXR4CAL_EXE);
  return 0;
}
