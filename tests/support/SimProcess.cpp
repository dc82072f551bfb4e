/*
 * Runs the simulator as a child process and reads its output line by line, each wait bounded by
 * kPatience. Bytes read past a line's end stay in buffer_ for the next ReadLine, which WaitReady
 * also uses, so the two take lines from one stream in order. ScratchConfig supplies the folder the
 * child gets as its configuration home.
 */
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

// Never negative, because poll takes a negative timeout as waiting for ever.
int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

SimProcess::SimProcess(const fs::path& config, const std::vector<std::string>& args)
    : child_([&] {
        testsupport::Options o;
        o.argv = {NXR4_SIM_PATH};
        o.argv.insert(o.argv.end(), args.begin(), args.end());
        o.env = {{"XDG_CONFIG_HOME", config.string()}};
        // Errors come through the same pipe, so ReadLine sees them as well.
        o.err = testsupport::Stream::kMerged;
        return o;
      }()) {}

SimProcess::~SimProcess() = default;

// One deadline covers the whole line, however many reads it takes. With "a\nb\n" buffered, two
// calls return "a" and "b" without polling. At end of output or the deadline the unfinished rest
// is returned and the buffer emptied.
std::string SimProcess::ReadLine() {
  const auto deadline = Clock::now() + kPatience;
  for (;;) {
    if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
      std::string line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return line;
    }
    pollfd p{child_.Out(), POLLIN, 0};
    if (::poll(&p, 1, MsLeft(deadline)) <= 0) return std::exchange(buffer_, {});
    char chunk[512];
    const ssize_t n = ::read(child_.Out(), chunk, sizeof chunk);
    if (n <= 0) return std::exchange(buffer_, {});
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

// Looks at one line only, so call it before any ReadLine. "... on /dev/pts/5, linked as COM7"
// gives /dev/pts/5.
std::string SimProcess::WaitReady() {
  const std::string line = ReadLine();
  std::smatch m;
  if (!std::regex_search(line, m, std::regex(" on (/dev/\\S+), linked as COM"))) return {};
  return m[1];
}

// Death by a signal gives -1 as well, so Stop returns a status of 0 or more only if the program
// exited by itself.
int SimProcess::Wait() {
  const std::optional<int> status = child_.Wait(kPatience);
  return status && !child_.Signalled() ? *status : -1;
}

int SimProcess::Stop(int signal) {
  child_.Signal(signal);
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
  // Clears what an earlier run with the same process id and tag may have left.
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
