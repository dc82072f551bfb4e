#include "WineCtl.h"

#include "Collect.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <thread>

namespace winctl {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// The longest wait of the unit (6 s), Wine's start and a loaded machine.
constexpr auto kLimit = 40s;

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

std::string Show(const Outcome& o) {
  return "status " + std::to_string(o.status) + "\nstdout: " + o.out + "\nstderr: " + o.err;
}

ExeProcess::ExeProcess(const fs::path& prefix, const Lines& args, const std::string& program) {
  int outFds[2] = {-1, -1};
  int errFds[2] = {-1, -1};
  if (::pipe2(outFds, O_CLOEXEC) != 0 || ::pipe2(errFds, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe2");
  pid_ = ::fork();
  if (pid_ == 0) {
    ::setpgid(0, 0);
    ::dup2(outFds[1], STDOUT_FILENO);
    ::dup2(errFds[1], STDERR_FILENO);
    std::vector<std::string> all = {WINE_RUN_PATH, prefix.string(), program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(WINE_RUN_PATH, argv.data());
    ::_exit(127);
  }
  ::close(outFds[1]);
  ::close(errFds[1]);
  out_ = simtest::Fd(outFds[0]);
  err_ = simtest::Fd(errFds[0]);
}

ExeProcess::~ExeProcess() {
  if (pid_ > 0) {
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

pid_t ExeProcess::WindowsPid() const {
  return simtest::ProcessInGroup(pid_, "nxr4ctl.exe", 20s);
}

Outcome ExeProcess::Finish() {
  const simtest::Collected c = simtest::Collect(pid_, out_.Get(), err_.Get(), kLimit);
  return {c.status, c.out, c.err};
}

WinCtlTest::WinCtlTest() : scratch_(simtest::TestName()), prefix_(scratch_.Path() / "prefix") {
  // The build's prefix, made once by the runner; each test links its files into its own.
  const std::string base = WINE_PREFIX_PATH;
  if (!fs::exists(fs::path(base) / "system.reg"))
    Shell(Quote(WINE_RUN_PATH) + " " + Quote(base) + " cmd /c exit >/dev/null 2>&1");
  if (Shell("cp -al " + Quote(base) + " " + Quote(prefix_.string())) != 0)
    throw std::runtime_error("cannot copy the Wine prefix");
  // Wine rewrites a hive that has other links in place: copies, so that what a test writes
  // to the registry stays in its own prefix.
  for (const char* hive : {"system.reg", "user.reg", "userdef.reg"}) {
    fs::remove(prefix_ / hive);
    fs::copy_file(fs::path(base) / hive, prefix_ / hive);
  }
  // Only what this test makes.
  for (const auto& entry : fs::directory_iterator(prefix_ / "dosdevices")) {
    const std::string name = entry.path().filename();
    if (name.starts_with("com")) fs::remove(entry.path());
  }
}

WinCtlTest::~WinCtlTest() {
  sims_.clear();
  Shell("WINEPREFIX=" + Quote(prefix_.string()) + " wineserver -k >/dev/null 2>&1");
}

std::string WinCtlTest::StartSim(Lines args, int com) {
  args.insert(args.end(), {"--com", std::to_string(com), "--link", DosDevice(com).string(),
                           "--trace", SimTrace(com).string()});
  sims_.push_back(std::make_unique<simtest::SimProcess>(scratch_.Path(), args));
  return sims_.back()->WaitReady();
}

fs::path WinCtlTest::SimTrace(int com) const {
  return scratch_.Path() / ("sim-COM" + std::to_string(com) + ".trace");
}

fs::path WinCtlTest::DosDevice(int com) const {
  return prefix_ / "dosdevices" / ("com" + std::to_string(com));
}

Outcome WinCtlTest::Run(const Lines& args) const {
  ExeProcess exe(prefix_, args);
  return exe.Finish();
}

Outcome WinCtlTest::RunProgram(const std::string& program, const Lines& args) const {
  ExeProcess exe(prefix_, args, program);
  return exe.Finish();
}

fs::path WinCtlTest::DriveC() const {
  return prefix_ / "drive_c";
}

std::string WinCtlTest::WindowsPath(const fs::path& path) {
  std::string text = "Z:" + fs::absolute(path).string();
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

fs::path WinCtlTest::RecordFile() const {
  for (const auto& user : fs::directory_iterator(DriveC() / "users")) {
    const fs::path file = user.path() / "AppData" / "Local" / "nxr4cal" / "records.jsonl";
    if (fs::exists(file)) return file;
  }
  return {};
}

std::vector<nlohmann::json> WinCtlTest::Records() const {
  std::vector<nlohmann::json> records;
  const fs::path file = RecordFile();
  if (file.empty()) return records;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    auto doc = nlohmann::json::parse(line, nullptr, false);
    EXPECT_TRUE(doc.is_object()) << "not a record: " << line;
    records.push_back(std::move(doc));
  }
  return records;
}

nlohmann::json JsonOf(const std::string& out) {
  if (out.empty() || out.back() != '\n' || out.find('\n') != out.size() - 1) return nullptr;
  auto doc = nlohmann::json::parse(out, nullptr, false);
  return doc.is_object() ? doc : nlohmann::json();
}

bool AwaitReply(const fs::path& trace, const std::string& command) {
  const auto deadline = Clock::now() + 20s;
  static const std::regex stamp(R"(^\s*\d+ ms  (tool|unit)  (.*)$)");
  while (Clock::now() < deadline) {
    std::ifstream in(trace);
    bool asked = false;
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
      if (!std::regex_match(line, m, stamp)) continue;
      if (m[1] == "tool")
        asked = m[2] == command + "\\r";
      else if (asked)
        return true;
    }
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

Lines ToolLines(const fs::path& trace) {
  std::ifstream in(trace);
  Lines commands;
  static const std::regex stamp(R"(^\s*\d+ ms  tool  (.*)$)");
  std::smatch m;
  for (std::string line; std::getline(in, line);) {
    if (!std::regex_match(line, m, stamp)) continue;
    std::string command = m[1];
    if (command.ends_with("\\r")) command.resize(command.size() - 2);
    commands.push_back(command);
  }
  return commands;
}

}  // namespace winctl
