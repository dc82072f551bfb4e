/*
 * Turns command bytes into replies due at given times. Receive gathers bytes in line_ up to a CR,
 * Answer and Write pick the reply and change state_, and Schedule applies the timing faults and
 * queues Actions in pending_. The caller asks NextDue when to come back and fetches the actions
 * with TakeDue. armed_ carries the permission of "SON" from one line to a later one, and
 * busyUntil_ makes a command wait for the one before it.
 */
#include "Engine.h"

#include <algorithm>
#include <utility>

namespace sim {

// ParseOptions checks --rate with this too, so a start value and one sent by CFG obey the same
// rule.
bool IsRateCode(char c) {
  return (c >= '0' && c <= '9') || c == 'A';
}

bool IsDecimalPointCode(char c) {
  return c >= '0' && c <= '5';
}

bool IsDigits(const std::string& s, std::size_t count) {
  return s.size() == count &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

namespace {

// compare cuts its count to the length of s, so a line shorter than the prefix is just unequal and
// nothing throws.
bool StartsWith(const std::string& s, std::string_view prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// Looks at the prefix only: a malformed "CFGx" counts as writing and uses up the "SON" before it.
bool IsWriting(const std::string& line) {
  return StartsWith(line, "CFG") || StartsWith(line, "CZ") || StartsWith(line, "CL");
}

// Letters where a reader expects digits, as a disturbed line would deliver them.
std::string Garble(std::string digits) {
  // "050000" becomes "05X0X0"; the size checks keep shorter text from being indexed past its end.
  if (digits.size() > 2) digits[2] = 'X';
  if (digits.size() > 4) digits[4] = 'X';
  return digits;
}

}  // namespace

Engine::Engine(UnitState state, Faults faults, Adapter adapter)
    : state_(std::move(state)), faults_(std::move(faults)), adapter_(adapter) {}

std::vector<std::string> Engine::Receive(std::string_view bytes, Ms now) {
  std::vector<std::string> lines;
  if (bytes.empty()) return lines;
  // Anything the tool sends means it has moved on: unasked bytes are not sent into it.
  DropStray();
  for (char c : bytes) {
    if (c == '\n') continue;  // terminal programs may send CR LF
    if (c != '\r') {
      // Bytes past kMaxLine are dropped, but reading goes on to the CR; otherwise the tail would
      // be taken for a command of its own.
      if (line_.size() < kMaxLine) {
        line_ += c;
      } else {
        overlong_ = true;
      }
      continue;
    }
    std::string line = std::exchange(line_, {});
    const bool overlong = std::exchange(overlong_, false);
    // Answer must read the line before the move below empties it. A bare CR gives an empty line,
    // which is answered like any other.
    Schedule(overlong ? Reply{"NG"} : Answer(line), now);
    lines.push_back(std::move(line));
  }
  return lines;
}

// Replies already queued and an armed "SON" survive this; Restart is the one that clears them.
void Engine::Noise() {
  DropStray();
  line_.clear();
  overlong_ = false;
}

// The first match in the list wins, so a broad "C*" placed before "CZ" hides it. A lone "*"
// matches every line.
const ReplyOverride* Engine::OverrideFor(const std::string& line) const {
  for (const ReplyOverride& o : faults_.replies) {
    const bool prefix = !o.command.empty() && o.command.back() == '*';
    if (prefix ? StartsWith(line, std::string_view(o.command).substr(0, o.command.size() - 1))
               : line == o.command) {
      return &o;
    }
  }
  return nullptr;
}

Engine::Reply Engine::Answer(const std::string& line) {
  if (const ReplyOverride* o = OverrideFor(line)) {
    if (IsWriting(line)) armed_ = false;  // the command is used up all the same
    if (line == "SON") armed_ = true;
    // An override leaves state_ alone and takes no work time: CZ answered this way replies without
    // the calibration time.
    return {o->text, Ms(0), o->text.empty()};
  }
  if (IsWriting(line)) return Write(line);
  if (line == "?") return {"OK"};
  if (line == "U?") return {faults_.wrongIdentifier ? kWrongIdentifier : state_.identifier};
  if (line == "V?") return {state_.detail};
  if (line == "DP?") return {std::string("P") + state_.decimalPoint};
  if (line == "F?") return {std::string("F") + state_.rate};
  if (line == "D?") {
    return {faults_.garbledFullScale ? Garble(state_.fullScale) : state_.fullScale};
  }
  if (line == "SON") {
    armed_ = true;
    return {"OK"};
  }
  return {"NG"};
}

Engine::Reply Engine::Write(const std::string& line) {
  // "SON" lets exactly one writing command through, well-formed or not.
  if (!std::exchange(armed_, false)) return {"NG"};
  if (StartsWith(line, "CFG")) {
    // "CFG40050000" has 3 + 1 + 1 + 6 = 11 characters. The length is tested first so the indexing
    // holds, and everything is tested before the first assignment, so a malformed command changes
    // no setting.
    if (line.size() != 11 || !IsRateCode(line[3]) || !IsDecimalPointCode(line[4]) ||
        !IsDigits(line.substr(5), 6)) {
      return {"NG"};
    }
    state_.rate = line[3];
    state_.decimalPoint = line[4];
    state_.fullScale = line.substr(5);
    return {"OK"};
  }
  if (line == "CZ") return {faults_.ngCalibration ? "NG" : "OK", state_.calibrationTime};
  if (StartsWith(line, "CL") && line.size() == 9 && (line[2] == '+' || line[2] == '-') &&
      IsDigits(line.substr(3), 6)) {
    return {faults_.ngCalibration ? "NG" : "OK", state_.calibrationTime};
  }
  return {"NG"};
}

void Engine::Schedule(const Reply& reply, Ms now) {
  if (faults_.silent || reply.none) return;
  std::string bytes = reply.text + '\r';
  if (faults_.shortReply) bytes.resize(1);
  // "050000" with its CR is 7 bytes, of which 3 go out; the minimum of 1 keeps a reply already cut
  // by shortReply from vanishing.
  if (faults_.hangUp) bytes.resize(std::max<std::size_t>(1, bytes.size() / 2));

  // The unit answers one command after the other; the adapter holds each reply for its
  // latency on the way to the tool, without keeping the unit from the next command.
  Ms at = std::max(now, busyUntil_) + reply.work;
  if (faults_.lateReply) at += faults_.lateDelay;
  const Ms latency = adapter_.latency;
  if (faults_.slowReply) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      // The gap falls between bytes only: "OK" and CR with a gap of 150 leave at 0, 150 and 300
      // ms, and the next command waits for the last of them.
      if (i > 0) at += faults_.slowGap;
      pending_.push_back({Action::Kind::Send, at + latency, bytes.substr(i, 1)});
    }
  } else {
    pending_.push_back({Action::Kind::Send, at + latency, bytes});
  }
  busyUntil_ = at;
  if (faults_.hangUp) {
    // Queued behind the cut reply with the same due time, so TakeDue hands out the bytes before
    // the hang-up.
    pending_.push_back({Action::Kind::HangUp, at + latency, {}});
  } else if (faults_.strayBytes) {
    pending_.push_back({Action::Kind::Send, at + faults_.strayDelay + latency, kStrayBytes, true});
  }
}

void Engine::DropStray() {
  std::erase_if(pending_, [](const Action& a) { return a.stray; });
}

std::optional<Ms> Engine::NextDue() const {
  if (pending_.empty()) return std::nullopt;
  return pending_.front().at;
}

std::vector<Action> Engine::TakeDue(Ms now) {
  std::vector<Action> due;
  while (!pending_.empty() && pending_.front().at <= now) {
    due.push_back(std::move(pending_.front()));
    pending_.pop_front();
  }
  return due;
}

// busyUntil_ is reset as well, or the first command on the new line would wait for work begun on
// the old one.
void Engine::Restart() {
  line_.clear();
  overlong_ = false;
  armed_ = false;
  busyUntil_ = Ms(0);
  pending_.clear();
}

}  // namespace sim
