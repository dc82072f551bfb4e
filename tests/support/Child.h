#pragma once

// A program the tests start as a separate process: its environment, where its three
// streams go, a deadline, and how it ended. One place for fork and exec, so that every
// test kills and reaps what it started, whatever the path out.
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "UniqueFd.h"

namespace testsupport {

using Lines = std::vector<std::string>;
// Set (a value) or removed (none) in a child's environment, over the test's own.
using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;

struct Outcome {
  int status = -1;  // exit status; 128 + n when a signal n ended it; -1 when it did not end
  std::string out;
  std::string err;
  bool killed = false;  // ended by the deadline, not by itself
  rusage usage{};       // the child's own, from wait4 (ru_maxrss is its peak in KB)
  std::chrono::milliseconds elapsed{0};  // from the start to its end
};

// The outcome for a failed assertion's message.
std::string Show(const Outcome& o);

enum class Stream {
  kInherit,   // the test's own
  kNull,      // /dev/null
  kPipe,      // read by Finish (or through Out()/Err(), written through In())
  kTerminal,  // standard output only: a pseudo-terminal in raw mode, read like a pipe
  kFile,      // the file given (created or truncated), read back by Finish
  kMerged,    // standard error only: wherever standard output goes
};

struct Options {
  Lines argv;  // argv[0] is the program; one without '/' is looked for in PATH
  Env env;
  Stream in = Stream::kInherit;
  Stream out = Stream::kPipe;
  Stream err = Stream::kPipe;
  std::filesystem::path inFile;  // opened read-write without becoming a controlling terminal
  std::filesystem::path outFile;
  std::filesystem::path errFile;
  // A process group of its own, and the whole group killed with it: what Wine or a
  // script starts goes too.
  bool ownGroup = false;
  std::vector<int> keepFds;  // descriptors left open in the child
};

class Child {
 public:
  // Throws std::runtime_error when the process cannot be started at all; a program that
  // cannot be executed ends with status 127.
  explicit Child(Options options);
  ~Child();  // kills (the group, with ownGroup) and reaps it if it still runs
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t Pid() const { return pid_; }
  int In() const { return in_.Get(); }
  int Out() const { return out_.Get(); }
  int Err() const { return err_.Get(); }
  void CloseIn() { in_ = nxr4::UniqueFd(); }

  void Signal(int signal) const;
  // Whether a signal ended it (its status is then 128 + the signal).
  bool Signalled() const { return signalled_; }
  // Whether it has not ended yet (and so is not reaped).
  bool Running();
  // Its exit status once it ended by itself within limit; none if it still runs.
  std::optional<int> Wait(std::chrono::milliseconds limit);
  // Reads its pipes until they close (or EIO, a terminal's end) and reaps it, all within
  // limit; past it the process is killed. Files given are read back after its end.
  Outcome Finish(std::chrono::milliseconds limit);
  // SIGTERM, and SIGKILL if it has not ended after grace.
  void End(std::chrono::milliseconds grace = std::chrono::seconds(2));
  void Kill();

  // The process of that /proc comm name in its group, looked for until limit: Wine runs
  // a Windows program in a process of its own, named after it, in the starter's group.
  pid_t InGroup(const std::string& name, std::chrono::milliseconds limit) const;

 private:
  bool Reap(int flags);

  Options options_;
  pid_t pid_ = -1;
  nxr4::UniqueFd in_;
  nxr4::UniqueFd out_;
  nxr4::UniqueFd err_;
  std::chrono::steady_clock::time_point started_;
  std::optional<int> status_;
  bool signalled_ = false;
  rusage usage_{};
  std::chrono::milliseconds elapsed_{0};
};

// The process of that name in the process group `group`, looked for until one is there or
// `limit` has passed (-1 then).
pid_t ProcessInGroup(pid_t group, const std::string& name, std::chrono::milliseconds limit);

// Starts, finishes within limit, and gives the outcome.
Outcome Run(Options options, std::chrono::milliseconds limit);

// body run in a fork of the test program itself, where what matters is another process
// (one that holds a port or a lock, or is another user): the status body returns, 128 + n
// when a signal n ended it, -1 when it did not end within limit (it is killed then).
// meanwhile is called while it runs, for a test whose event loop must go on.
int InFork(const std::function<int()>& body, std::chrono::milliseconds limit,
           const std::function<void()>& meanwhile = {});

// The exit status of a helper program (cp, wineserver), its output dropped.
int Quietly(const Lines& argv, const Env& env = {},
            std::chrono::milliseconds limit = std::chrono::seconds(300));

std::string ReadFile(const std::filesystem::path& file);

}  // namespace testsupport
