#include "CtlProcess.h"

#include "Collect.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QJsonDocument>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <stdexcept>

namespace ctltest {

namespace fs = std::filesystem;

namespace {

// Longer than the longest wait of the unit (6 s) with room for a loaded machine.
constexpr std::chrono::seconds kLimit{20};

}  // namespace

CtlProcess::CtlProcess(const fs::path& config, const std::vector<std::string>& args, bool terminal)
    : terminal_(terminal) {
  int outFds[2] = {-1, -1};
  int errFds[2] = {-1, -1};
  if (terminal) {
    termios raw{};
    ::cfmakeraw(&raw);
    if (::openpty(&outFds[0], &outFds[1], nullptr, &raw, nullptr) != 0)
      throw std::runtime_error("openpty");
    ::fcntl(outFds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(outFds[1], F_SETFD, FD_CLOEXEC);
  } else if (::pipe2(outFds, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe2");
  }
  if (::pipe2(errFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
  pid_ = ::fork();
  if (pid_ == 0) {
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // Each test's runs keep their calibration record beside its port map.
    ::setenv("XDG_DATA_HOME", (config / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (config / "cache").c_str(), 1);
    // Proof that no display is needed: none is there.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
    ::dup2(outFds[1], STDOUT_FILENO);
    ::dup2(errFds[1], STDERR_FILENO);
    std::vector<char*> argv = {const_cast<char*>(NXR4CTL_PATH)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(NXR4CTL_PATH, argv.data());
    ::_exit(127);
  }
  ::close(outFds[1]);
  ::close(errFds[1]);
  out_ = simtest::Fd(outFds[0]);
  err_ = simtest::Fd(errFds[0]);
}

CtlProcess::~CtlProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

void CtlProcess::Signal(int signal) {
  ::kill(pid_, signal);
}

Outcome CtlProcess::Finish() {
  const simtest::Collected c = simtest::Collect(pid_, out_.Get(), err_.Get(), kLimit);
  return {c.status, c.out, c.err};
}

Outcome RunCtl(const fs::path& config, const std::vector<std::string>& args) {
  CtlProcess process(config, args);
  return process.Finish();
}

QJsonObject JsonOf(const std::string& out) {
  // Exactly one line, and it is an object.
  if (out.empty() || out.back() != '\n' || out.find('\n') != out.size() - 1) return {};
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
  return doc.isObject() ? doc.object() : QJsonObject();
}

std::vector<std::string> Exchanges(const fs::path& trace) {
  std::ifstream in(trace);
  std::vector<std::string> lines;
  std::string line;
  static const std::regex stamp(R"(^\s*\d+ ms  ((tool|unit)  .*)$)");
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_match(line, m, stamp)) lines.push_back(m[1]);
  return lines;
}

std::vector<std::string> ToolLines(const fs::path& trace) {
  std::vector<std::string> commands;
  for (const auto& line : Exchanges(trace)) {
    if (!line.starts_with("tool  ")) continue;
    std::string command = line.substr(6);
    if (command.ends_with("\\r")) command.resize(command.size() - 2);
    commands.push_back(command);
  }
  return commands;
}

}  // namespace ctltest
