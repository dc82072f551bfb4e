#pragma once

// Runs one fuzz input through the real window, driver and operation handlers on the fake
// line, and compares what happened with what the model says must happen.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace fw {
class TApplication;
}
class TFormMain;

namespace fuzz {

class Session {
 public:
  // One application object and one window for the whole run (offscreen by default).
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Empty when the outcome matched; otherwise what differed.
  std::string Run(const std::uint8_t* data, std::size_t size);
  // The last run in one line: status, lines sent, time on the line's clock.
  const std::string& Summary() const { return summary_; }

 private:
  std::unique_ptr<fw::TApplication> app_;
  struct FormHolder;
  std::unique_ptr<FormHolder> form_;
  std::string summary_;
};

}  // namespace fuzz
