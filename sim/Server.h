#pragma once

#include <chrono>
#include <ostream>

#include "Engine.h"
#include "PortLink.h"
#include "Trace.h"

namespace sim {

// Serves the engine on a pseudo-terminal, linked in the port map and wherever else asked,
// until a stop signal arrives on stopFd (a signalfd).
class Server {
 public:
  Server(Engine& engine, PortLinks& links, Trace& trace, std::ostream& console, int stopFd);

  // Returns the signal number that ended the run. Throws on failures of the line.
  int Run();

 private:
  Ms Now() const;
  // Rounded up: a reply timed from here comes no earlier than its delays, not by the part
  // of a millisecond that Now() cuts off.
  Ms ArrivedAt() const;

  Engine& engine_;
  PortLinks& links_;
  Trace& trace_;
  std::ostream& console_;
  int stopFd_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace sim
