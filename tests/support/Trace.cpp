/*
 * Reads trace files back as text so that tests can check what was said on the line. ToolLines and
 * AwaitReply both work on the stripped lines from Exchanges, which reads the file anew at each
 * call.
 */
#include "Trace.h"

#include <fstream>
#include <regex>
#include <thread>

namespace testsupport {

namespace fs = std::filesystem;

std::vector<std::string> Exchanges(const fs::path& trace) {
  std::ifstream in(trace);
  std::vector<std::string> lines;
  static const std::regex stamp(R"(^\s*\d+ ms  ((tool|unit)  .*)$)");
  // Group 1 leaves out the stamp: "   12 ms  tool  U?\r" gives "tool  U?\r". A file that cannot be
  // opened gives an empty list.
  std::smatch m;
  for (std::string line; std::getline(in, line);)
    if (std::regex_match(line, m, stamp)) lines.push_back(m[1]);
  return lines;
}

std::vector<std::string> ToolLines(const fs::path& trace) {
  std::vector<std::string> commands;
  for (const auto& line : Exchanges(trace)) {
    if (!line.starts_with("tool  ")) continue;
    std::string command = line.substr(6);
    // The trace spells the carriage return as two characters, a backslash and an r.
    if (command.ends_with("\\r")) command.resize(command.size() - 2);
    commands.push_back(command);
  }
  return commands;
}

bool AwaitReply(const fs::path& trace, const std::string& command,
                std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  const std::string asked = "tool  " + command + "\\r";
  while (std::chrono::steady_clock::now() < deadline) {
    // A unit line counts only if the last tool line before it was this command. An earlier answer
    // to the same command counts too.
    bool pending = false;
    for (const auto& line : Exchanges(trace)) {
      if (line.starts_with("tool  "))
        pending = line == asked;
      else if (pending)
        return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace testsupport
