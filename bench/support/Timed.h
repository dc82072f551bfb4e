#pragma once

// A program a bench times as a whole process: started, its output dropped or kept, waited
// for, and its wall time and CPU time taken. One place for fork, posix_spawn and wait4,
// so that every bench counts the same span: from just before the start to reaped.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace benchsupport {

enum class Start {
  kFork,   // fork and exec: the parent's copy is in the figure, as a shell's would be
  kSpawn,  // posix_spawn: what an exec costs alone
};

enum class Sink {
  kInherit,  // the bench's own
  kNull,     // /dev/null
  kPipe,     // kept in Timed::out (standard output only); read until it closes, in the span
  kFile,     // the file given, created or truncated (standard output only)
};

struct Command {
  std::vector<std::string> argv{};  // argv[0] is the program
  Start start = Start::kFork;
  bool searchPath = false;  // argv[0] looked for in the bench's PATH
  // The child's whole environment when given; otherwise the bench's own.
  std::optional<std::vector<std::string>> env{};
  Sink out = Sink::kNull;
  Sink err = Sink::kInherit;
  std::filesystem::path outFile{};
};

struct Timed {
  bool started = false;
  int status = -1;   // the exit status; -1 when it did not start or a signal ended it
  double ms = 0;     // wall time, from just before the start to reaped
  double cpuMs = 0;  // the child's user and system time
  std::string out;   // with Sink::kPipe
};

// Runs it to its end; nothing is thrown.
Timed Run(const Command& command);

// The middle value; with an even count the mean of the two middle ones.
double Median(std::vector<double> values);
// The upper of the two middle values with an even count: what some benches have always
// shown, kept so that their figures stay comparable with earlier ones.
double UpperMedian(std::vector<double> values);

}  // namespace benchsupport
