#include "ExchangeTrace.h"

namespace ctl {

// The trace speaks from the unit's side: what it received is the tool's line, what it sent
// is the unit's reply.
ExchangeTrace::ExchangeTrace(const std::string& target) : trace_(target) {
  watch_.line = [this](std::string_view line, bool sent) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    trace_.Received(Now(), line);
    if (!sent) Note("the port did not take the whole line");
  };
  watch_.reply = [this](std::string_view bytes, std::uint32_t wanted, std::uint32_t limitMs) {
    if (!bytes.empty()) trace_.Sent(Now(), bytes);
    if (bytes.size() < wanted) {
      Note("silent for " + std::to_string(limitMs) + " ms after " + std::to_string(bytes.size()) +
           " of " + std::to_string(wanted) + " bytes");
    }
  };
}

void ExchangeTrace::OnLost(std::function<void(const std::string&)> tell) {
  trace_.OnLost([tell = std::move(tell)](const nxr4::Trace::Loss& loss) {
    tell(nxr4::Trace::LossText(loss));
  });
}

void ExchangeTrace::Note(std::string_view text) {
  trace_.Note(Now(), text);
}

nxr4::Ms ExchangeTrace::Now() const {
  return std::chrono::duration_cast<nxr4::Ms>(std::chrono::steady_clock::now() - start_);
}

}  // namespace ctl
