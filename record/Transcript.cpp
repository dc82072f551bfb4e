/*
 * Cuts the bytes sent to the unit into command lines, files what comes back under the line before
 * it, and derives a record's settings from the result. Sent and Received must be called in the
 * order the bytes passed, since that order alone ties a reply to its command. AddFromTranscript
 * then works on the gathered exchanges, taking settings from query replies or from the configure
 * line, depending on the operation.
 */
#include "Transcript.h"

#include "Protocol.h"
#include "UnitText.h"

namespace record {

// A line may arrive over several calls: "D" and then "?\r" still give one exchange, "D?".
void Transcript::Sent(std::string_view bytes) {
  for (const char c : bytes) {
    if (c == '\r') {
      exchanges_.push_back({std::move(pending_), {}});
      // A moved-from string has no promised content, so it is emptied before the next line
      // gathers.
      pending_.clear();
    } else {
      pending_ += c;
    }
  }
}

void Transcript::Received(std::string_view bytes) {
  if (!exchanges_.empty()) exchanges_.back().reply.append(bytes);
}

std::vector<std::string> Transcript::Commands() const {
  std::vector<std::string> commands;
  commands.reserve(exchanges_.size());
  for (const Exchange& exchange : exchanges_) commands.push_back(Escaped(exchange.command));
  return commands;
}

// Searches from the newest back, so a repeated query yields its latest exchange. The pointer aims
// into exchanges_ and may dangle once Sent completes another line.
const Exchange* Transcript::Last(std::string_view prefix, bool whole) const {
  for (auto it = exchanges_.rbegin(); it != exchanges_.rend(); ++it) {
    const std::string& c = it->command;
    if (whole ? c == prefix : c.starts_with(prefix)) return &*it;
  }
  return nullptr;
}

std::string Escaped(std::string_view bytes) {
  return UnitText(bytes.data(), bytes.size());
}

std::optional<std::string> ReplyText(const Exchange* exchange, std::size_t count) {
  // Last gives null for a query never sent; that and a short reply both end as no value.
  if (exchange == nullptr || exchange->reply.size() < count) return std::nullopt;
  return Escaped(std::string_view(exchange->reply).substr(0, count));
}

std::optional<std::string> ReplyTo(const Transcript& transcript, const nxr4::Command& query) {
  return ReplyText(transcript.Last(query.text), static_cast<std::size_t>(query.replyLength));
}

void AddFromTranscript(Record& r, const Transcript& transcript) {
  r.commands = transcript.Commands();
  switch (r.operation) {
    case Operation::Read:
      if (r.ok) r.settings = SettingsFromReplies(transcript);
      break;
    case Operation::Write:
      // As sent, also when the unit refused it.
      if (const Exchange* line = transcript.Last(nxr4::kConfigure.text, false))
        r.settings = SettingsFromConfigureLine(line->command);
      break;
    case Operation::Load:
      r.fullScale = ReplyTo(transcript, nxr4::kFullScaleQuery);
      break;
    case Operation::Check:
    case Operation::Zero:
      break;
  }
}

std::optional<Settings> SettingsFromReplies(const Transcript& transcript) {
  const Exchange* point = transcript.Last(nxr4::kDecimalPointQuery.text);
  const Exchange* rate = transcript.Last(nxr4::kRateQuery.text);
  const auto fullScale = ReplyText(transcript.Last(nxr4::kFullScaleQuery.text),
                                   static_cast<std::size_t>(nxr4::kFullScaleQuery.replyLength));
  if (point == nullptr || rate == nullptr || !fullScale) return std::nullopt;
  if (point->reply.size() < 2 || rate->reply.size() < 2) return std::nullopt;
  // The first reply character is not the unit's setting; the second is the code.
  const int pointIndex = nxr4::DecimalPointIndexOf(point->reply[1]);
  const int rateIndex = nxr4::RateIndexOf(rate->reply[1]);
  if (pointIndex < 0 || rateIndex < 0) return std::nullopt;
  return Settings{pointIndex, std::string(nxr4::RateHz(rateIndex)), *fullScale};
}

std::optional<Settings> SettingsFromConfigureLine(std::string_view line) {
  const std::string_view prefix = nxr4::kConfigure.text;
  // The exact length is checked first, which keeps the indexing below in range. After a
  // three-character prefix, index 3 is the rate code, index 4 the decimal point code, and the full
  // scale starts at 5.
  if (line.size() != prefix.size() + 2 + nxr4::kFullScaleDigits || !line.starts_with(prefix)) {
    return std::nullopt;
  }
  const int rateIndex = nxr4::RateIndexOf(line[prefix.size()]);
  const int pointIndex = nxr4::DecimalPointIndexOf(line[prefix.size() + 1]);
  if (pointIndex < 0 || rateIndex < 0) return std::nullopt;
  return Settings{pointIndex, std::string(nxr4::RateHz(rateIndex)),
                  Escaped(line.substr(prefix.size() + 2))};
}

}  // namespace record
