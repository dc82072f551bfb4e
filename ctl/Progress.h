#pragma once

#include <cstdint>
#include <string>
#include <thread>

namespace ctl {

class Report;

// While a long exchange blocks the thread that talks to the unit, a thread of its own
// shows on the terminal how long the wait has lasted against its limit. It never touches
// the port. Off when the output is no terminal or is JSON.
class Progress {
 public:
  Progress(Report& report, std::string what, std::uint32_t limitMs);
  ~Progress();  // stops and clears the line
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  static bool Wanted(const Report& report);

 private:
  Report& report_;
  std::jthread thread_;
};

}  // namespace ctl
