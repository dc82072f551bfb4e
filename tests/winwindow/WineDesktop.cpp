/*
 * Builds a Wine prefix for one test and runs Windows programs in it. The WineDesktop constructor
 * works step by step and stops at the first failure with why_ set, so Ready has to be checked
 * before Program is used. WinProgram and Driver both start from Program's options: the first sends
 * output to files, the second keeps pipes open and exchanges one JSON document per line. Both
 * depend on the prefix and should be gone before the desktop, whose destructor ends Wine there.
 */
#include "WineDesktop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "TestName.h"
#include "Wine.h"

namespace winwin {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

WineDesktop::WineDesktop(const std::string& tag) : scratch_(tag) {
  if (x_.Display().empty()) {
    why_ = "no X server: " + x_.Why();
    return;
  }
  // The window tests' prefix, made once for the build; each test links its files into a
  // copy of its own, so its server, COM ports, record and single-instance lock are its own.
  testsupport::Options script;
  script.argv = {WINDOW_PREFIX_SCRIPT, NXR4_WINDOWS_BUILD_DIR};
  script.err = testsupport::Stream::kInherit;
  const testsupport::Outcome made = testsupport::Run(std::move(script), 300s);
  if (made.status != 0) {
    why_ = "the window prefix could not be made: " + made.out;
    return;
  }
  std::istringstream lines(made.out);
  std::string base;
  // The script prints NAME=value lines for the environment and the path of the prefix. A line that
  // starts with '/' is taken as the path even if it contains '=', and the last path printed wins.
  for (std::string line; std::getline(lines, line);) {
    if (const auto eq = line.find('='); eq != std::string::npos && line.front() != '/')
      env_.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    else if (!line.empty())
      base = line;
  }
  // Set before the copy is tried, so the destructor ends Wine even for a copy that failed halfway.
  // The returns above leave it empty, and the destructor then does nothing.
  prefix_ = scratch_.Path() / "prefix";
  if (testsupport::Quietly({"cp", "-al", base, prefix_.string()}) != 0) {
    why_ = "cannot copy the prefix " + base;
    return;
  }
  // The copy is made of hard links, so removing a name here leaves the file in the shared prefix
  // untouched.
  fs::remove(prefix_ / ".window-ready");
  for (const auto& entry : fs::directory_iterator(prefix_ / "dosdevices")) {
    // Only the serial ports go; drive entries such as c: stay. The test then sees no port but
    // those set up for it later.
    if (entry.path().filename().string().starts_with("com")) fs::remove(entry.path());
  }
  env_.emplace_back("DISPLAY", x_.Display());
  for (auto& entry : testsupport::WineEnv(prefix_)) env_.push_back(std::move(entry));
  // Turns off Wine's own debug messages, which would otherwise mix with the program's error
  // output.
  env_.emplace_back("WINEDEBUG", "-all");
}

WineDesktop::~WineDesktop() {
  if (!prefix_.empty()) testsupport::EndWine(prefix_);
}

fs::path WineDesktop::DosDevice(int com) const {
  return prefix_ / "dosdevices" / ("com" + std::to_string(com));
}

// The user directory's name is not assumed: the first one besides Public that has AppData/Local is
// taken. The path is empty when there is none.
fs::path WineDesktop::LocalAppData() const {
  for (const auto& user : fs::directory_iterator(prefix_ / "drive_c" / "users")) {
    if (user.path().filename() == "Public") continue;
    if (fs::exists(user.path() / "AppData" / "Local")) return user.path() / "AppData" / "Local";
  }
  return {};
}

testsupport::Options WineDesktop::Program(const Lines& argv) const {
  testsupport::Options o;
  o.argv = {WINE_RUN_PATH, prefix_.string()};
  o.argv.insert(o.argv.end(), argv.begin(), argv.end());
  o.env = env_;
  // WindowsPid relies on this, since it looks for the .exe by name within the child's process
  // group.
  o.ownGroup = true;
  return o;
}

namespace {

testsupport::Options IntoFiles(testsupport::Options o, const fs::path& out, const fs::path& err) {
  o.in = testsupport::Stream::kNull;
  o.out = o.err = testsupport::Stream::kFile;
  o.outFile = out;
  o.errFile = err;
  return o;
}

// Numbers run through the whole test process, giving program1.out, program2.out and so on, so a
// second program in one desktop does not overwrite the first one's output.
int NextProgram() {
  static int count = 0;
  return ++count;
}

}  // namespace

WinProgram::WinProgram(const WineDesktop& desktop, const Lines& argv)
    : WinProgram(desktop, argv, "program" + std::to_string(NextProgram())) {}

// child_ is built from out_ and err_, so those two must stay declared before it in the class.
WinProgram::WinProgram(const WineDesktop& desktop, const Lines& argv, const std::string& name)
    : out_(desktop.Scratch() / (name + ".out")),
      err_(desktop.Scratch() / (name + ".err")),
      child_(IntoFiles(desktop.Program(argv), out_, err_)) {}

WinProgram::~WinProgram() = default;

int WinProgram::Wait(std::chrono::milliseconds limit) {
  return child_.Wait(limit).value_or(-1);
}

pid_t WinProgram::WindowsPid(const std::string& exeName) const {
  return child_.InGroup(exeName, 20s);
}

std::string WinProgram::Out() const {
  return testsupport::ReadFile(out_);
}

std::string WinProgram::Err() const {
  return testsupport::ReadFile(err_);
}

namespace {

testsupport::Options Piped(testsupport::Options o, const fs::path& err) {
  o.in = o.out = testsupport::Stream::kPipe;
  o.err = testsupport::Stream::kFile;
  o.errFile = err;
  return o;
}

}  // namespace

Driver::Driver(const WineDesktop& desktop)
    : child_(Piped(desktop.Program({WINDRIVE_EXE}), desktop.Scratch() / "windrive.err")) {}

// The quit command gets a short limit instead of the default 40 seconds. After a lost answer Ask
// returns at once without sending anything, and closing the input is then the only sign the driver
// gets.
Driver::~Driver() {
  if (child_.Running()) {
    Ask(Json::array({"quit"}), 5s);
    child_.CloseIn();
    child_.Wait(2s);
  }
}

Json Driver::Ask(const Json& command, std::chrono::milliseconds limit) {
  if (lost_) return {{"ok", false}, {"error", "an earlier answer did not come"}};
  // JSON text escapes line breaks inside strings, so the added newline is the only one and marks
  // the end of the command.
  const std::string line = command.dump() + "\n";
  if (::write(child_.In(), line.data(), line.size()) != static_cast<ssize_t>(line.size()))
    return {{"ok", false}, {"error", "the driver is gone"}};
  const auto deadline = Clock::now() + limit;
  for (;;) {
    if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
      const std::string answer = buffer_.substr(0, nl);
      // Bytes behind the newline stay in the buffer for the next call, as one read may bring more
      // than one line.
      buffer_.erase(0, nl + 1);
      // With these arguments a malformed line gives a discarded value instead of an exception.
      Json doc = Json::parse(answer, nullptr, false);
      if (doc.is_discarded()) return {{"ok", false}, {"error", "not an answer: " + answer}};
      return doc;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      lost_ = true;
      return {{"ok", false}, {"error", "no answer in time"}};
    }
    pollfd p{child_.Out(), POLLIN, 0};
    // A timeout or an interrupted poll goes round again, and the deadline check above decides
    // whether to give up.
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[65536];
    const ssize_t n = ::read(child_.Out(), chunk, sizeof chunk);
    if (n <= 0) return {{"ok", false}, {"error", "the driver ended"}};
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

}  // namespace winwin
