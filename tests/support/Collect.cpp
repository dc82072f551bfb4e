/*
 * Gathers the output and exit status of a process started elsewhere, finds a process by name
 * within a group, and names the running test. The caller owns the process and the descriptors:
 * nothing here kills or closes them. Waiting is done by polling against a deadline fixed on entry.
 */
#include "Collect.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace simtest {

using Clock = std::chrono::steady_clock;

// pid is set to -1 once the process is reaped, which tells the caller there is nothing left to
// kill or wait for.
Collected Collect(pid_t& pid, int outFd, int errFd, std::chrono::milliseconds limit) {
  Collected c;
  const auto deadline = Clock::now() + limit;
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&c.out, &c.err};
  int open = 2;
  while (open > 0 && Clock::now() < deadline) {
    if (::poll(fds, 2, 100) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
      if (n > 0) {
        sinks[i]->append(chunk, static_cast<std::size_t>(n));
      } else {
        // End of stream or a read error; a negative descriptor makes poll ignore this entry from
        // now on.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  // Reading and waiting share one deadline. If the output stayed open until then, no wait is made
  // and pid keeps its value.
  while (Clock::now() < deadline) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      c.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return c;
}

pid_t ProcessInGroup(pid_t group, const std::string& name, std::chrono::milliseconds limit) {
  namespace fs = std::filesystem;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string number = entry.path().filename();
      if (number.find_first_not_of("0123456789") != std::string::npos) continue;
      const pid_t pid = std::stoi(number);
      if (::getpgid(pid) != group) continue;
      std::ifstream comm(entry.path() / "comm");
      std::string text;
      std::getline(comm, text);
      if (text == name) return pid;
    }
    // Often: a Windows program that fails at once lives for a few milliseconds only.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return -1;
}

// Must be called while a test runs, since current_test_info is null otherwise. Parameterised tests
// have slashes in their names, so "A/B" with "C/d" becomes "A-B-C-d", usable as a single path
// component.
std::string TestName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "-" + info->name();
  for (char& c : name)
    if (c == '/') c = '-';
  return name;
}

}  // namespace simtest
