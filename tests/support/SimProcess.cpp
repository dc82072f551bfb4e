#include "SimProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <stdexcept>
#include <thread>

namespace simtest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

SimProcess::SimProcess(const fs::path& config, const std::vector<std::string>& args) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
  pid_ = ::fork();
  if (pid_ == 0) {
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::dup2(pipeFds[1], STDERR_FILENO);
    std::vector<char*> argv = {const_cast<char*>(NXR4_SIM_PATH)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(NXR4_SIM_PATH, argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  out_ = Fd(pipeFds[0]);
}

SimProcess::~SimProcess() {
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

std::string SimProcess::ReadLine() {
  const auto deadline = Clock::now() + kPatience;
  for (;;) {
    if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
      std::string line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return line;
    }
    pollfd p{out_.Get(), POLLIN, 0};
    if (::poll(&p, 1, MsLeft(deadline)) <= 0) return std::exchange(buffer_, {});
    char chunk[512];
    const ssize_t n = ::read(out_.Get(), chunk, sizeof chunk);
    if (n <= 0) return std::exchange(buffer_, {});
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

std::string SimProcess::WaitReady() {
  const std::string line = ReadLine();
  std::smatch m;
  if (!std::regex_search(line, m, std::regex(" on (/dev/\\S+), linked as COM"))) return {};
  return m[1];
}

int SimProcess::Wait() {
  const auto deadline = Clock::now() + kPatience;
  while (!status_) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = status;
      break;
    }
    if (Clock::now() > deadline) return -1;
    std::this_thread::sleep_for(10ms);
  }
  return WIFEXITED(*status_) ? WEXITSTATUS(*status_) : -1;
}

int SimProcess::Stop(int signal) {
  ::kill(pid_, signal);
  return Wait();
}

namespace {

// A parameterised test's name holds a '/': one folder, not a folder inside another that
// the clean-up would leave behind.
std::string FolderName(std::string tag) {
  std::replace(tag.begin(), tag.end(), '/', '-');
  return "nxr4-test-" + std::to_string(::getpid()) + "-" + tag;
}

}  // namespace

ScratchConfig::ScratchConfig(const std::string& tag)
    : path_(fs::temp_directory_path() / FolderName(tag)) {
  fs::remove_all(path_);
  fs::create_directories(path_);
}

ScratchConfig::~ScratchConfig() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

fs::path ScratchConfig::Entry(int com) const {
  return path_ / "nxr4cal" / "ports" / ("COM" + std::to_string(com));
}

}  // namespace simtest
