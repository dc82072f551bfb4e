#pragma once

#include <mutex>
#include <set>
#include <string>

namespace ctl {

class ExchangeTrace;
class Report;

// While it lives, what a port tells that is no failure (a setting a device server did not
// acknowledge) goes to standard error and the trace, each text once. From any thread.
class PortNotices {
 public:
  explicit PortNotices(Report& report, ExchangeTrace* trace = nullptr);
  ~PortNotices();
  PortNotices(const PortNotices&) = delete;
  PortNotices& operator=(const PortNotices&) = delete;

 private:
  void Tell(const std::string& text);

  Report& report_;
  ExchangeTrace* trace_;
  std::mutex lock_;
  std::set<std::string> told_;
};

}  // namespace ctl
