/*
 * Runs one command as a child process and measures it from just before the start until it is
 * reaped. Run turns the sinks into paths or a pipe and builds the argument arrays, then hands both
 * to Forked or Spawned, which return the child's pid or -1. It then reads the pipe to its end, if
 * there is one, and waits with wait4, which also gives that child's processor time. Median and
 * UpperMedian condense the figures of several runs.
 */
#include "Timed.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "UniqueFd.h"

extern char** environ;

namespace benchsupport {

namespace {

using Clock = std::chrono::steady_clock;

double Ms(const timeval& t) {
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

// What the child's stream n is to be, as a path to open; empty: left as it is.
std::string Target(Sink sink, const std::filesystem::path& file) {
  // kPipe and kInherit both give an empty path; the pipe is set up apart, in Run.
  switch (sink) {
    case Sink::kNull:
      return "/dev/null";
    case Sink::kFile:
      return file.string();
    default:
      return "";
  }
}

// The argv and envp arrays over strings that outlive the start.
struct Words {
  std::vector<std::string> args, vars;
  // Pointers into args and vars, so those must not change once these are filled.
  std::vector<char*> argv, envp;
  explicit Words(const Command& c)
      : args(c.argv), vars(c.env.value_or(std::vector<std::string>{})) {
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
  }
  // An env that is given but empty yields an empty environment, not the bench's own.
  char** Env(const Command& c) { return c.env ? envp.data() : environ; }
};

pid_t Forked(const Command& c, Words& w, const std::string& out, const std::string& err,
             int pipeOut) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  // Only async-signal-safe calls from here on.
  const auto redirect = [](const std::string& path, int flags, int to) {
    const int fd = ::open(path.c_str(), flags, 0666);
    // 126 stands for a failed redirection, 127 below for a failed exec; the parent sees either
    // only as the child's exit status, with started true.
    if (fd < 0 || ::dup2(fd, to) < 0) ::_exit(126);
    ::close(fd);
  };
  if (!out.empty()) redirect(out, O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
  if (!err.empty()) redirect(err, O_WRONLY | O_CREAT | O_TRUNC, STDERR_FILENO);
  if (pipeOut >= 0 && ::dup2(pipeOut, STDOUT_FILENO) < 0) ::_exit(126);
  if (c.searchPath)
    ::execvpe(w.argv[0], w.argv.data(), w.Env(c));
  else
    ::execve(w.argv[0], w.argv.data(), w.Env(c));
  ::_exit(127);
}

pid_t Spawned(const Command& c, Words& w, const std::string& out, const std::string& err,
              int pipeOut, int pipeIn) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!out.empty())
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (!err.empty())
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (pipeOut >= 0) {
    // The pipe's ends are close-on-exec, but the copy dup2 makes is not, so standard output stays
    // open in the new program.
    posix_spawn_file_actions_adddup2(&actions, pipeOut, STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeIn);
  }
  pid_t pid = -1;
  const int spawned =
      c.searchPath ? ::posix_spawnp(&pid, w.argv[0], &actions, nullptr, w.argv.data(), w.Env(c))
                   : ::posix_spawn(&pid, w.argv[0], &actions, nullptr, w.argv.data(), w.Env(c));
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

}  // namespace

Timed Run(const Command& command) {
  Timed timed;
  if (command.argv.empty()) return timed;
  Words words(command);
  const std::string out = Target(command.out, command.outFile);
  const std::string err = Target(command.err, {});
  nxr4::UniqueFd readEnd, writeEnd;
  if (command.out == Sink::kPipe) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return timed;
    readEnd = nxr4::UniqueFd(fds[0]);
    writeEnd = nxr4::UniqueFd(fds[1]);
  }
  // Else a forked child's exit could write out what the bench has buffered.
  std::fflush(nullptr);
  const auto begun = Clock::now();
  const pid_t pid = command.start == Start::kFork
                        ? Forked(command, words, out, err, writeEnd.Get())
                        : Spawned(command, words, out, err, writeEnd.Get(), readEnd.Get());
  // The parent's copy must go, or the read loop would never meet the end of the stream.
  writeEnd.Reset();
  if (pid < 0) return timed;
  timed.started = true;
  // Emptied before wait4: a child with more output than the pipe holds would block and never exit.
  if (readEnd.Get() >= 0) {
    char chunk[4096];
    for (;;) {
      const ssize_t n = ::read(readEnd.Get(), chunk, sizeof chunk);
      if (n > 0) {
        timed.out.append(chunk, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
  }
  int status = 0;
  rusage usage{};
  pid_t reaped;
  while ((reaped = ::wait4(pid, &status, 0, &usage)) < 0 && errno == EINTR) {
  }
  timed.ms = std::chrono::duration<double, std::milli>(Clock::now() - begun).count();
  // Without a reaped child the wall time stands, but cpuMs stays 0 and status -1.
  if (reaped != pid) return timed;
  timed.cpuMs = Ms(usage.ru_utime) + Ms(usage.ru_stime);
  timed.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return timed;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  // For 1, 2, 3, 10 this is (2 + 3) / 2 = 2.5.
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double UpperMedian(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // For 1, 2, 3, 10 the index is 4 / 2 = 2, which gives 3.
  return values[values.size() / 2];
}

}  // namespace benchsupport
