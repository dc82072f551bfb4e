#pragma once

// What a child process wrote to its two pipes until they closed, and how it ended; shared
// by the tests that run a program as a script would.
#include <sys/types.h>

#include <chrono>
#include <string>

namespace simtest {

struct Collected {
  int status = -1;  // exit status; 128 + n when a signal n ended it; -1 when it hung
  std::string out;
  std::string err;
};

// Reads both until they end (or EIO, the end of a terminal) and reaps pid, all within limit.
// Sets pid to -1 once reaped.
Collected Collect(pid_t& pid, int outFd, int errFd, std::chrono::milliseconds limit);

// The process of that name (its /proc comm) in the process group `group`, looked for until
// one is there or `limit` has passed (-1 then): Wine runs a Windows program in a process of
// its own, named after it, in the group of the one that started it.
pid_t ProcessInGroup(pid_t group, const std::string& name, std::chrono::milliseconds limit);

// The running test's "Suite-Name", fit for a file name.
std::string TestName();

}  // namespace simtest
