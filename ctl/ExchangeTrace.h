#pragma once

#include <chrono>
#include <string>

#include "Exchange.h"
#include "Trace.h"

namespace ctl {

// --trace FILE: each line sent and each reply received, in the simulator's trace layout,
// so that the two traces of one session read the same way.
class ExchangeTrace {
 public:
  // "-" is standard output. Throws std::runtime_error when the file cannot be written.
  explicit ExchangeTrace(const std::string& target);

  const nxr4::ExchangeWatch& Watch() const { return watch_; }
  void Note(std::string_view text);

 private:
  sim::Ms Now() const;

  sim::Trace trace_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  nxr4::ExchangeWatch watch_;
};

}  // namespace ctl
