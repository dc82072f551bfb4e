#include "Programs.h"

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

using Env = std::vector<std::pair<std::string, std::string>>;

// Start menu entries Wine would copy to this machine's desktop menus; not wanted here.
const char kWineOverrides[] = "mscoree,mshtml=;winemenubuilder.exe=d";

Outcome Run(const Lines& argv, const Env& env, const fs::path& scratch,
            std::chrono::seconds limit) {
  static std::atomic<int> runs{0};
  const int n = ++runs;
  fs::create_directories(scratch);
  const fs::path out = scratch / ("run" + std::to_string(n) + ".out");
  const fs::path err = scratch / ("run" + std::to_string(n) + ".err");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    ::setpgid(0, 0);
    const int in = ::open("/dev/null", O_RDONLY);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || e < 0) ::_exit(126);
    ::dup2(in, STDIN_FILENO);
    ::dup2(o, STDOUT_FILENO);
    ::dup2(e, STDERR_FILENO);
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<std::string> copy = argv;
    std::vector<char*> args;
    for (auto& a : copy) args.push_back(a.data());
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  Outcome o;
  const auto deadline = Clock::now() + limit;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (Clock::now() > deadline) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(20ms);
  }
  o.out = ReadFile(out);
  o.err = ReadFile(err);
  return o;
}

std::string WithoutCr(std::string text) {
  std::erase(text, '\r');
  return text;
}

}  // namespace

std::string Show(const Outcome& o) {
  return "status " + std::to_string(o.status) + "\nstdout: " + o.out + "\nstderr: " + o.err;
}

Outcome RunProgram(const Lines& argv, const fs::path& scratch, std::chrono::seconds limit) {
  return Run(argv, {}, scratch, limit);
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

WinePrefix::WinePrefix(fs::path path) : path_(std::move(path)), scratch_(path_.string() + "-runs") {
  fs::remove_all(path_);
  fs::remove_all(scratch_);
  fs::create_directories(path_.parent_path());
  // wine-run.sh makes the prefix on first use.
  const Outcome o = Run({"cmd", "/c", "exit"}, std::chrono::seconds(300));
  if (o.status != 0 || !fs::exists(DriveC() / "windows"))
    throw std::runtime_error("no Wine prefix in " + path_.string() + ": " + Show(o));
}

WinePrefix::~WinePrefix() {
  winmsi::Run({"wineserver", "-k"}, {{"WINEPREFIX", path_.string()}}, scratch_, 60s);
  std::error_code ec;
  fs::remove_all(path_, ec);
  fs::remove_all(scratch_, ec);
}

Outcome WinePrefix::Run(const Lines& args, std::chrono::seconds limit) const {
  Lines argv = {WINE_RUN_PATH, path_.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return winmsi::Run(argv, {{"WINEDLLOVERRIDES", kWineOverrides}}, scratch_, limit);
}

fs::path WinePrefix::HostPath(const std::string& windowsPath) const {
  if (windowsPath.size() < 3 || (windowsPath[0] != 'C' && windowsPath[0] != 'c') ||
      windowsPath.compare(1, 2, ":\\") != 0)
    return {};
  std::string rest = windowsPath.substr(3);
  for (char& c : rest)
    if (c == '\\') c = '/';
  return DriveC() / rest;
}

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
  static const std::regex value(R"(^    (.+?)    (REG_\w+)    (.*)$)");
  std::istringstream lines(WithoutCr(o.out));
  std::string current;
  std::smatch m;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("HKEY_")) {
      current = line;
      tree[current];
    } else if (!current.empty() && std::regex_match(line, m, value)) {
      tree[current][m[1]] = m[3];
    }
  }
  return tree;
}

std::string WinePrefix::RegistryText() const {
  const fs::path file = scratch_ / "registry.reg";
  fs::remove(file);
  const Outcome o = Run({"regedit", "/E", WindowsPath(file)});
  if (o.status != 0) throw std::runtime_error("regedit /E: " + Show(o));
  // UTF-16LE; what matters here is ASCII.
  const std::string raw = ReadFile(file);
  std::string text;
  for (std::size_t i = 2; i + 1 < raw.size(); i += 2) text += raw[i + 1] == 0 ? raw[i] : '?';
  if (text.empty()) throw std::runtime_error("regedit /E wrote nothing");
  return WithoutCr(text);
}

}  // namespace winmsi
