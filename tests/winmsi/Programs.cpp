/*
 * Runs programs with their output in numbered files, and wraps a Wine prefix from its making to
 * its removal. The calls on a prefix go through WinePrefix::Run, which adds the wrapper script and
 * Wine's environment before handing over to the same local Run that RunProgram uses. Registry
 * queries are Windows programs run that way, their output parsed here.
 */
#include "Programs.h"

#include "Wine.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace winmsi {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

using testsupport::Env;

// Start menu entries Wine would copy to this machine's desktop menus; not wanted here.
const char kWineOverrides[] = "mscoree,mshtml=;winemenubuilder.exe=d";

Outcome Run(const Lines& argv, const Env& env, const fs::path& scratch,
            std::chrono::seconds limit) {
  // The counter is shared by all scratch folders, so no two runs of this process write to the same
  // files, even from several threads.
  static std::atomic<int> runs{0};
  const int n = ++runs;
  fs::create_directories(scratch);
  testsupport::Options o;
  o.argv = argv;
  o.env = env;
  o.in = testsupport::Stream::kNull;
  o.out = o.err = testsupport::Stream::kFile;
  o.outFile = scratch / ("run" + std::to_string(n) + ".out");
  o.errFile = scratch / ("run" + std::to_string(n) + ".err");
  o.ownGroup = true;
  return testsupport::Run(std::move(o), limit);
}

std::string WithoutCr(std::string text) {
  std::erase(text, '\r');
  return text;
}

}  // namespace

Outcome RunProgram(const Lines& argv, const fs::path& scratch, std::chrono::seconds limit) {
  return Run(argv, {}, scratch, limit);
}

// scratch_ is built from path_, not from the moved-from parameter, so path_ must stay declared
// first. A prefix at work/prefix has its output in work/prefix-runs, beside it and so outside the
// C: drive the tests compare.
WinePrefix::WinePrefix(fs::path path) : path_(std::move(path)), scratch_(path_.string() + "-runs") {
  fs::remove_all(path_);
  fs::remove_all(scratch_);
  fs::remove_all(path_.string() + ".tmp");
  fs::create_directories(path_.parent_path());
  // wine-run.sh makes the prefix on first use.
  const Outcome o = Run({"cmd", "/c", "exit"}, std::chrono::seconds(300));
  if (o.status != 0 || !fs::exists(DriveC() / "windows"))
    throw std::runtime_error("no Wine prefix in " + path_.string() + ": " + Show(o));
}

WinePrefix::~WinePrefix() {
  // Wine is ended before the folders go, as services still running could write into the prefix
  // during the removal.
  testsupport::EndWine(path_);
  std::error_code ec;
  fs::remove_all(path_, ec);
  fs::remove_all(scratch_, ec);
  fs::remove_all(path_.string() + ".tmp", ec);
}

Outcome WinePrefix::Run(const Lines& args, std::chrono::seconds limit) const {
  Lines argv = {WINE_RUN_PATH, path_.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  Env env = testsupport::WineEnv(path_);
  env.emplace_back("WINEDLLOVERRIDES", kWineOverrides);
  // The qualification is needed: a plain Run would name the member function.
  return winmsi::Run(argv, env, scratch_, limit);
}

// Only a full path on C: is translated, the letter in either case: C:\Program Files\nxr4cal
// becomes drive_c/Program Files/nxr4cal. Anything else gives an empty path, which callers can test
// for.
fs::path WinePrefix::HostPath(const std::string& windowsPath) const {
  if (windowsPath.size() < 3 || (windowsPath[0] != 'C' && windowsPath[0] != 'c') ||
      windowsPath.compare(1, 2, ":\\") != 0)
    return {};
  std::string rest = windowsPath.substr(3);
  for (char& c : rest)
    if (c == '\\') c = '/';
  return DriveC() / rest;
}

// A relative path is made absolute first, so /tmp/a.msi becomes Z:\tmp\a.msi.
std::string WinePrefix::WindowsPath(const fs::path& hostPath) {
  std::string text = "Z:" + fs::absolute(hostPath).string();
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

std::map<std::string, WinePrefix::Values> WinePrefix::RegistryTree(const std::string& key) const {
  std::map<std::string, Values> tree;
  const Outcome o = Run({"reg", "query", key, "/s"});
  if (o.status != 0) return tree;  // no such key
  // The name is matched lazily up to the type, so it may hold spaces: "    DisplayName    REG_SZ
  // nxr4cal" gives DisplayName and nxr4cal. The data may be empty.
  static const std::regex value(R"(^    (.+?)    (REG_\w+)    (.*)$)");
  std::istringstream lines(WithoutCr(o.out));
  std::string current;
  std::smatch m;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("HKEY_")) {
      current = line;
      // Naming the key is enough to insert it, so a key without values is in the map too.
      tree[current];
    } else if (!current.empty() && std::regex_match(line, m, value)) {
      tree[current][m[1]] = m[3];
    }
  }
  return tree;
}

std::string WinePrefix::RegistryText() const {
  const fs::path file = scratch_ / "registry.reg";
  // An earlier export must not be taken for this one's.
  fs::remove(file);
  const Outcome o = Run({"regedit", "/E", WindowsPath(file)});
  if (o.status != 0) throw std::runtime_error("regedit /E: " + Show(o));
  // UTF-16LE; what matters here is ASCII.
  const std::string raw = ReadFile(file);
  std::string text;
  // Starts after the two bytes of the byte order mark. The low byte comes first, so 41 00 gives A,
  // and a unit with a high byte other than zero gives a question mark.
  for (std::size_t i = 2; i + 1 < raw.size(); i += 2) text += raw[i + 1] == 0 ? raw[i] : '?';
  if (text.empty()) throw std::runtime_error("regedit /E wrote nothing");
  return WithoutCr(text);
}

}  // namespace winmsi
