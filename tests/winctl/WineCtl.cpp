/*
 * Runs Windows programs under Wine and gives each test a Wine prefix of its own to run them in.
 * The fixture's constructor builds the prefix; simulators started later are told to put their COM
 * ports into its dosdevices, and each run starts a child process on that same prefix and waits for
 * its outcome. Registry and files therefore last from one run to the next within a test. What a
 * program wrote is read directly from the prefix's drive_c.
 */
#include "WineCtl.h"

#include "TestName.h"
#include "Wine.h"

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

}  // namespace

namespace {

testsupport::Options ExeOptions(const fs::path& prefix, const Lines& args,
                                const std::string& program) {
  testsupport::Options o;
  o.argv = {WINE_RUN_PATH, prefix.string(), program};
  o.argv.insert(o.argv.end(), args.begin(), args.end());
  o.env = testsupport::WineEnv(prefix);
  // Wine's own processes go with it.
  o.ownGroup = true;
  return o;
}

}  // namespace

ExeProcess::ExeProcess(const fs::path& prefix, const Lines& args, const std::string& program)
    : child_(ExeOptions(prefix, args, program)) {}

ExeProcess::~ExeProcess() = default;

// The search covers the child's process group, which is why the child is given one of its own. It
// goes by the name nxr4ctl.exe, so it does not find another program started through this class.
pid_t ExeProcess::WindowsPid() const {
  return child_.InGroup("nxr4ctl.exe", 20s);
}

Outcome ExeProcess::Finish() {
  return child_.Finish(kLimit);
}

// The prefix path is made from scratch_, which must therefore be declared before prefix_.
WinCtlTest::WinCtlTest() : scratch_(simtest::TestName()), prefix_(scratch_.Path() / "prefix") {
  // The build's prefix, made once by the runner; each test links its files into its own.
  const std::string base = WINE_PREFIX_PATH;
  // A missing system.reg means the base prefix has not been made yet; running a command that does
  // nothing has Wine create it.
  if (!fs::exists(fs::path(base) / "system.reg"))
    testsupport::Quietly({WINE_RUN_PATH, base, "cmd", "/c", "exit"});
  // Hard links make the copy quick and small, but they need the base and the scratch directory on
  // one file system.
  if (testsupport::Quietly({"cp", "-al", base, prefix_.string()}) != 0)
    throw std::runtime_error("cannot copy the Wine prefix");
  // Wine rewrites a hive that has other links in place: copies, so that what a test writes
  // to the registry stays in its own prefix.
  for (const char* hive : {"system.reg", "user.reg", "userdef.reg"}) {
    // Removing drops only this prefix's link. Copying over the file instead would write into the
    // one shared with the base.
    fs::remove(prefix_ / hive);
    fs::copy_file(fs::path(base) / hive, prefix_ / hive);
  }
  // Only what this test makes.
  for (const auto& entry : fs::directory_iterator(prefix_ / "dosdevices")) {
    const std::string name = entry.path().filename();
    if (name.starts_with("com")) fs::remove(entry.path());
  }
}

// The simulators go first, then Wine. Members are destroyed after this body, so both paths are
// still valid while Wine is being ended.
WinCtlTest::~WinCtlTest() {
  sims_.clear();
  testsupport::EndWine(prefix_);
}

// Returns what the simulator reports once ready; the tests take an empty string as a failed start.
// The process is kept until the fixture is destroyed.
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

// Wine maps Z: to the root of the Unix file system, so /tmp/a becomes Z:\tmp\a.
std::string WinCtlTest::WindowsPath(const fs::path& path) {
  std::string text = "Z:" + fs::absolute(path).string();
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

// An empty path means that no user directory holds a record yet.
fs::path WinCtlTest::RecordFile() const {
  for (const auto& user : fs::directory_iterator(DriveC() / "users")) {
    const fs::path file = user.path() / "AppData" / "Local" / "nxr4cal" / "records.jsonl";
    if (fs::exists(file)) return file;
  }
  return {};
}

// A line that does not parse fails the test but is still added, so that indexes keep matching the
// file's lines.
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

// Accepts exactly one line holding an object. For "{}\n{}\n" the first line feed is at 2 and not
// at 5, the last position, so the result is null; an array gives null too.
nlohmann::json JsonOf(const std::string& out) {
  if (out.empty() || out.back() != '\n' || out.find('\n') != out.size() - 1) return nullptr;
  auto doc = nlohmann::json::parse(out, nullptr, false);
  return doc.is_object() ? doc : nlohmann::json();
}

}  // namespace winctl
