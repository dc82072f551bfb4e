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

#include "Collect.h"

extern char** environ;

namespace winwin {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

std::string Quote(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a shell command; its standard output, and whether it succeeded.
bool Shell(const std::string& command, std::string* out = nullptr) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  std::string text;
  char chunk[512];
  while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) text.append(chunk, n);
  const int status = ::pclose(pipe);
  if (out != nullptr) *out = text;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// fork and exec with this environment added; the child leads a process group of its own.
pid_t Spawn(const Lines& argv, const Lines& extraEnv, int in, int out, int err) {
  Lines env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& x : extraEnv) replaced |= x.starts_with(name + "=");
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> args, envp;
  Lines a = argv;
  for (auto& s : a) args.push_back(s.data());
  args.push_back(nullptr);
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

void EndGroup(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(-pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  pid = -1;
}

std::string FileText(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

WineDesktop::WineDesktop(const std::string& tag) : scratch_(tag) {
  if (x_.Display().empty()) {
    why_ = "no X server: " + x_.Why();
    return;
  }
  // The window tests' prefix, made once for the build; each test links its files into a
  // copy of its own, so its server, COM ports, record and single-instance lock are its own.
  std::string made;
  if (!Shell(Quote(WINDOW_PREFIX_SCRIPT) + " " + Quote(NXR4_WINDOWS_BUILD_DIR), &made)) {
    why_ = "the window prefix could not be made: " + made;
    return;
  }
  std::istringstream lines(made);
  std::string base;
  for (std::string line; std::getline(lines, line);) {
    if (line.find('=') != std::string::npos && line.front() != '/')
      env_.push_back(line);
    else if (!line.empty())
      base = line;
  }
  prefix_ = scratch_.Path() / "prefix";
  if (!Shell("cp -al " + Quote(base) + " " + Quote(prefix_.string()))) {
    why_ = "cannot copy the prefix " + base;
    return;
  }
  fs::remove(prefix_ / ".window-ready");
  for (const auto& entry : fs::directory_iterator(prefix_ / "dosdevices")) {
    if (entry.path().filename().string().starts_with("com")) fs::remove(entry.path());
  }
  env_.push_back("DISPLAY=" + x_.Display());
  env_.push_back("WINEPREFIX=" + prefix_.string());
  env_.push_back("WINEDEBUG=-all");
}

WineDesktop::~WineDesktop() {
  if (!prefix_.empty())
    Shell("WINEPREFIX=" + Quote(prefix_.string()) + " wineserver -k >/dev/null 2>&1");
}

fs::path WineDesktop::DosDevice(int com) const {
  return prefix_ / "dosdevices" / ("com" + std::to_string(com));
}

fs::path WineDesktop::LocalAppData() const {
  for (const auto& user : fs::directory_iterator(prefix_ / "drive_c" / "users")) {
    if (user.path().filename() == "Public") continue;
    if (fs::exists(user.path() / "AppData" / "Local")) return user.path() / "AppData" / "Local";
  }
  return {};
}

WinProgram::WinProgram(const WineDesktop& desktop, const Lines& argv) {
  static int count = 0;
  const std::string n = std::to_string(++count);
  out_ = desktop.Scratch() / ("program" + n + ".out");
  err_ = desktop.Scratch() / ("program" + n + ".err");
  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  Lines all = {WINE_RUN_PATH, desktop.Prefix().string()};
  all.insert(all.end(), argv.begin(), argv.end());
  pid_ = Spawn(all, desktop.Environment(), in, out, err);
  ::close(in);
  ::close(out);
  ::close(err);
}

WinProgram::~WinProgram() {
  EndGroup(pid_);
}

int WinProgram::Wait(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (pid_ > 0) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      pid_ = -1;
      break;
    }
    if (Clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(10ms);
  }
  return status_;
}

pid_t WinProgram::WindowsPid(const std::string& exeName) const {
  if (pid_ <= 0) return -1;
  return simtest::ProcessInGroup(pid_, exeName, 20s);
}

std::string WinProgram::Out() const {
  return FileText(out_);
}

std::string WinProgram::Err() const {
  return FileText(err_);
}

Driver::Driver(const WineDesktop& desktop) {
  int toDriver[2], fromDriver[2];
  if (::pipe2(toDriver, O_CLOEXEC) != 0 || ::pipe2(fromDriver, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe2");
  const fs::path err = desktop.Scratch() / "windrive.err";
  const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  pid_ = Spawn({WINE_RUN_PATH, desktop.Prefix().string(), WINDRIVE_EXE}, desktop.Environment(),
               toDriver[0], fromDriver[1], errFd);
  ::close(errFd);
  ::close(toDriver[0]);
  ::close(fromDriver[1]);
  in_ = simtest::Fd(toDriver[1]);
  out_ = simtest::Fd(fromDriver[0]);
}

Driver::~Driver() {
  if (pid_ > 0) {
    Ask(Json::array({"quit"}), 5s);
    in_ = simtest::Fd();
    for (int i = 0; i < 100 && ::waitpid(pid_, nullptr, WNOHANG) != pid_; ++i)
      std::this_thread::sleep_for(20ms);
    EndGroup(pid_);
  }
}

Json Driver::Ask(const Json& command, std::chrono::milliseconds limit) {
  if (lost_) return {{"ok", false}, {"error", "an earlier answer did not come"}};
  const std::string line = command.dump() + "\n";
  if (::write(in_.Get(), line.data(), line.size()) != static_cast<ssize_t>(line.size()))
    return {{"ok", false}, {"error", "the driver is gone"}};
  const auto deadline = Clock::now() + limit;
  for (;;) {
    if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
      const std::string answer = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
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
    pollfd p{out_.Get(), POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[65536];
    const ssize_t n = ::read(out_.Get(), chunk, sizeof chunk);
    if (n <= 0) return {{"ok", false}, {"error", "the driver ended"}};
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

}  // namespace winwin
