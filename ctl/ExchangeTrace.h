#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "Exchange.h"
#include "LineTrace.h"

namespace ctl {

// --trace FILE: each line sent and each reply received, in the layout of every trace of the
// line, so that nxr4ctl's and the simulator's traces of one session read the same way.
class ExchangeTrace {
 public:
  // "-" is standard output. Throws std::runtime_error when the file cannot be written.
  explicit ExchangeTrace(const std::string& target);

  const nxr4::ExchangeWatch& Watch() const { return watch_; }
  // tell is called once, with the words, when the trace can no longer be written.
  void OnLost(std::function<void(const std::string&)> tell);
  void Note(std::string_view text);

 private:
  nxr4::Ms Now() const;

  nxr4::Trace trace_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  nxr4::ExchangeWatch watch_;
};

}  // namespace ctl
