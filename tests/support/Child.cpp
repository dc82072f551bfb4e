/*
 * Starts programs as child processes, collects what they print and makes sure they are reaped.
 * Everything that can fail or allocate is prepared before the fork: descriptors, argument list and
 * environment. After it the parent keeps just its own ends of the pipes. Each way of waiting goes
 * through one reaping step that records the status, usage and elapsed time once, and later calls
 * use that record and no longer touch the process id. The free functions at the end build on this
 * or fork the test program itself.
 */
#include "Child.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testsupport {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using nxr4::UniqueFd;

namespace {

// Reads errno, so it has to be called straight after the call that failed.
std::runtime_error Failed(const std::string& what, const fs::path& path = {}) {
  return std::runtime_error(what + (path.empty() ? "" : " " + path.string()) + ": " +
                            std::strerror(errno));
}

// Close-on-exec keeps the descriptor out of other programs started meanwhile. The mode 0644
// matters only when flags contain O_CREAT.
UniqueFd OpenOrThrow(const fs::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) throw Failed("cannot open", path);
  return UniqueFd(fd);
}

// Gives the read end first, then the write end. Both are close-on-exec from the start: a write end
// leaked into another program would keep the reader from seeing the end of the stream.
std::pair<UniqueFd, UniqueFd> Pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw Failed("pipe2");
  return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// The parent's end and the child's end of one standard stream.
struct Ends {
  UniqueFd parent;
  UniqueFd child;
};

// Empty ends mean that nothing is redirected here; for kMerged the constructor copies standard
// output onto standard error instead.
Ends OutputEnds(Stream stream, const fs::path& file) {
  switch (stream) {
    case Stream::kInherit:
    case Stream::kMerged:
      return {};
    case Stream::kNull:
      return {UniqueFd(), OpenOrThrow("/dev/null", O_WRONLY)};
    case Stream::kFile:
      return {UniqueFd(), OpenOrThrow(file, O_WRONLY | O_CREAT | O_TRUNC)};
    case Stream::kPipe: {
      auto [r, w] = Pipe();
      return {std::move(r), std::move(w)};
    }
    case Stream::kTerminal: {
      int master = -1;
      int slave = -1;
      // Raw mode turns off output processing, so a "\n" from the child is not read back as "\r\n".
      termios raw{};
      ::cfmakeraw(&raw);
      if (::openpty(&master, &slave, nullptr, &raw, nullptr) != 0) throw Failed("openpty");
      ::fcntl(master, F_SETFD, FD_CLOEXEC);
      ::fcntl(slave, F_SETFD, FD_CLOEXEC);
      return {UniqueFd(master), UniqueFd(slave)};
    }
  }
  return {};
}

Ends InputEnds(Stream stream, const fs::path& file) {
  switch (stream) {
    case Stream::kNull:
      return {UniqueFd(), OpenOrThrow("/dev/null", O_RDONLY)};
    case Stream::kFile:
      return {UniqueFd(), OpenOrThrow(file, O_RDWR | O_NOCTTY)};
    case Stream::kPipe: {
      auto [r, w] = Pipe();
      // Swapped against OutputEnds: here the parent writes and the child reads.
      return {std::move(w), std::move(r)};
    }
    default:
      return {};
  }
}

// The environment made before the fork: after it only async-signal-safe calls are made,
// since a test program may have other threads holding the allocator's lock.
Lines Environment(const Options& options) {
  Lines env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool changed = false;
    // A variable named in the options is dropped from the inherited list whether it is to be set
    // or removed; those with a value are appended below. With A=1 inherited and A set to 2, the
    // child gets just A=2.
    for (const auto& [n, v] : options.env) changed |= n == name;
    if (!changed) env.push_back(entry);
  }
  for (const auto& [name, value] : options.env)
    if (value) env.push_back(name + "=" + *value);
  return env;
}

// The pointers lead into the strings of lines, which must stay alive and unchanged until exec. The
// closing null is how exec finds the end of the array.
std::vector<char*> Pointers(Lines& lines) {
  std::vector<char*> p;
  for (auto& l : lines) p.push_back(l.data());
  p.push_back(nullptr);
  return p;
}

// Follows the shell's convention: SIGKILL, signal 9, gives 137.
int StatusOf(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

std::string Show(const Outcome& o) {
  std::string text = "status " + std::to_string(o.status);
  if (o.killed) text += " (killed at its deadline)";
  if (o.usage.ru_maxrss > 0) text += ", peak " + std::to_string(o.usage.ru_maxrss) + " KB";
  text += ", " + std::to_string(o.elapsed.count()) + " ms";
  return text + "\nstdout: " + o.out + "\nstderr: " + o.err;
}

// Bad options and files that cannot be opened throw before the fork, so no process is left behind.
// The child's ends close in the parent when the constructor returns; if they stayed open, Finish
// would never see the end of a pipe.
Child::Child(Options options) : options_(std::move(options)) {
  if (options_.argv.empty()) throw std::runtime_error("no program to start");
  if (options_.out == Stream::kMerged)
    throw std::runtime_error("standard output cannot be merged into itself");
  Ends in = InputEnds(options_.in, options_.inFile);
  Ends out = OutputEnds(options_.out, options_.outFile);
  if (options_.err == Stream::kTerminal)
    throw std::runtime_error("only standard output goes to a terminal");
  Ends err = OutputEnds(options_.err, options_.errFile);
  Lines argv = options_.argv;
  Lines env = Environment(options_);
  std::vector<char*> argp = Pointers(argv);
  std::vector<char*> envp = Pointers(env);
  const bool search = argv[0].find('/') == std::string::npos;
  const int inFd = in.child.Get();
  const int outFd = out.child.Get();
  // -2 marks a merged stream, apart from the negative value that means the stream is inherited.
  const int errFd = options_.err == Stream::kMerged ? -2 : err.child.Get();

  started_ = Clock::now();
  pid_ = ::fork();
  if (pid_ < 0) throw Failed("fork");
  if (pid_ == 0) {
    if (options_.ownGroup) ::setpgid(0, 0);
    // Clearing the descriptor flags removes close-on-exec, so these survive into the program.
    for (const int fd : options_.keepFds) ::fcntl(fd, F_SETFD, 0);
    // The copy made by dup2 is not close-on-exec, while the original closes itself at exec.
    if (inFd >= 0) ::dup2(inFd, STDIN_FILENO);
    if (outFd >= 0) ::dup2(outFd, STDOUT_FILENO);
    // Must come after standard output is redirected, or standard error would go to the test's own
    // output.
    if (errFd == -2)
      ::dup2(STDOUT_FILENO, STDERR_FILENO);
    else if (errFd >= 0)
      ::dup2(errFd, STDERR_FILENO);
    if (search)
      ::execvpe(argp[0], argp.data(), envp.data());
    else
      ::execve(argp[0], argp.data(), envp.data());
    ::_exit(127);
  }
  // The parent's group is set too, so that a kill of the group right after the fork
  // cannot miss it.
  if (options_.ownGroup) ::setpgid(pid_, pid_);
  in_ = std::move(in.parent);
  out_ = std::move(out.parent);
  err_ = std::move(err.parent);
}

Child::~Child() {
  if (pid_ > 0 && !status_) Kill();
}

// Once the child is reaped its id may belong to another process, so no signal is sent then.
void Child::Signal(int signal) const {
  if (pid_ > 0 && !status_) ::kill(pid_, signal);
}

// With WNOHANG, wait4 returns 0 while the child runs, which gives false; with flags 0 it blocks
// until the end. A process can be reaped only once, so the results are stored and later calls
// return at once.
bool Child::Reap(int flags) {
  if (status_) return true;
  int status = 0;
  rusage usage{};
  if (::wait4(pid_, &status, flags, &usage) != pid_) return false;
  elapsed_ = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_);
  status_ = StatusOf(status);
  signalled_ = WIFSIGNALED(status);
  usage_ = usage;
  return true;
}

bool Child::Running() {
  return !Reap(WNOHANG);
}

std::optional<int> Child::Wait(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  // Reaping is tried before the deadline is checked, so even a limit of 0 notices a child that has
  // already ended.
  while (!Reap(WNOHANG)) {
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(5ms);
  }
  return status_;
}

void Child::Kill() {
  if (status_) return;
  ::kill(options_.ownGroup ? -pid_ : pid_, SIGKILL);
  // Blocks, but not for long, because SIGKILL cannot be caught or ignored.
  Reap(0);
}

// SIGTERM goes to the process alone, even with ownGroup; the group is killed only if the grace
// runs out.
void Child::End(std::chrono::milliseconds grace) {
  if (status_) return;
  ::kill(pid_, SIGTERM);
  if (!Wait(grace)) Kill();
}

Outcome Child::Finish(std::chrono::milliseconds limit) {
  Outcome o;
  const auto deadline = Clock::now() + limit;
  // poll skips negative descriptors, so a stream without a pipe needs no case of its own.
  pollfd fds[2] = {{out_.Get(), POLLIN, 0}, {err_.Get(), POLLIN, 0}};
  std::string* sinks[2] = {&o.out, &o.err};
  int open = (fds[0].fd >= 0) + (fds[1].fd >= 0);
  while (open > 0 && Clock::now() < deadline) {
    // The 100 ms timeout brings the loop back to its deadline check when the child is silent.
    if (::poll(fds, 2, 100) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, a hang-up included: read then returns the remaining data first,
      // and 0 or an error once there is none.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
      if (n > 0) {
        sinks[i]->append(chunk, static_cast<std::size_t>(n));
      } else {
        fds[i].fd = -1;
        --open;
      }
    }
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // What is left can be negative after the loop, hence the clamp to 0. If the child has exited but
  // something it started still holds a pipe, the loop runs to the deadline, yet the child is
  // reaped here and is not reported as killed.
  if (!Wait(std::max(left, std::chrono::milliseconds(0)))) {
    Kill();
    o.killed = true;
  }
  // Kill has recorded 137 in status_ by now, but the outcome reports -1 for a child stopped at its
  // deadline.
  o.status = o.killed ? -1 : *status_;
  o.usage = usage_;
  o.elapsed = elapsed_;
  if (options_.out == Stream::kFile) o.out = ReadFile(options_.outFile);
  if (options_.err == Stream::kFile) o.err = ReadFile(options_.errFile);
  return o;
}

// Uses the child's id as the group id, which holds only when it was started with ownGroup.
pid_t Child::InGroup(const std::string& name, std::chrono::milliseconds limit) const {
  return ProcessInGroup(pid_, name, limit);
}

pid_t ProcessInGroup(pid_t group, const std::string& name, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
      const std::string number = entry.path().filename();
      if (number.find_first_not_of("0123456789") != std::string::npos) continue;
      const pid_t pid = std::stoi(number);
      // For a process that has gone since the listing getpgid gives -1, so it is passed over.
      if (::getpgid(pid) != group) continue;
      std::ifstream comm(entry.path() / "comm");
      std::string text;
      std::getline(comm, text);
      // Linux cuts comm to 15 characters, so a longer name never matches.
      if (text == name) return pid;
    }
    // Often: a Windows program that fails at once lives for a few milliseconds only.
    std::this_thread::sleep_for(2ms);
  }
  return -1;
}

Outcome Run(Options options, std::chrono::milliseconds limit) {
  Child child(std::move(options));
  return child.Finish(limit);
}

int InFork(const std::function<int()>& body, std::chrono::milliseconds limit,
           const std::function<void()>& meanwhile) {
  const pid_t pid = ::fork();
  if (pid < 0) throw Failed("fork");
  // _exit skips exit handlers and stdio flushing, so output buffered before the fork is not
  // written twice. Only the low 8 bits of the result reach the parent: 256 would arrive as 0.
  if (pid == 0) ::_exit(body());
  const auto deadline = Clock::now() + limit;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) != pid) {
    if (Clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      return -1;
    }
    // meanwhile takes the place of the sleep, so one that returns at once makes this loop spin.
    if (meanwhile)
      meanwhile();
    else
      std::this_thread::sleep_for(5ms);
  }
  return StatusOf(status);
}

int Quietly(const Lines& argv, const Env& env, std::chrono::milliseconds limit) {
  Options o;
  o.argv = argv;
  o.env = env;
  o.in = o.out = o.err = Stream::kNull;
  return Run(std::move(o), limit).status;
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace testsupport
