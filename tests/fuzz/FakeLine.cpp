/*
 * Simulates the serial line and the unit at its far end on a clock, now_, that moves only by
 * waiting, by Advance or by the spin guard in Idle. Write gathers bytes until a CR completes a
 * command line; Answer then files the scripted reply as bytes with arrival times, and Queued, Read
 * and the waits compare those times with now_. Reset comes first and gives the line its script;
 * Arm then starts the recording and puts the script's port refusals into force.
 */
#include "FakeLine.h"

#include <algorithm>
#include <cstring>

namespace fuzz {

FakeLine& FakeLine::Get() {
  static FakeLine line;
  return line;
}

// Only a pointer to the script is kept, so the script must outlive its use here. All other state,
// records included, starts afresh.
void FakeLine::Reset(const Script& script) {
  *this = FakeLine();
  script_ = &script;
  start_ = script.startTick;
}

// Clears the records only. The clock, an open port, pending input and the position in the script
// carry on.
void FakeLine::Arm() {
  armed_ = true;
  lines_.clear();
  lineTimes_.clear();
  opened_.clear();
  settings_.clear();
  misuse_.clear();
}

void FakeLine::Idle() {
  constexpr std::uint32_t kSpin = 100000;
  // Calls are counted per clock value, so any progress in time starts the count again. The
  // 100000th call at one value records the spin and moves the clock by 1 ms.
  if (now_ != idleSince_) {
    idleSince_ = now_;
    idleCalls_ = 0;
  }
  if (++idleCalls_ < kSpin) return;
  if (misuse_.empty() || misuse_.back() != "the driver spins while no time passes")
    misuse_.push_back("the driver spins while no time passes");
  ++now_;
}

bool FakeLine::Open(const std::string& path) {
  if (open_) misuse_.push_back("opened while already open");
  // Noted before the refusal below, so failed attempts are listed too.
  opened_.push_back(path);
  if (armed_ && script_->port == PortOutcome::OpenRefused) return false;
  open_ = true;
  return true;
}

// Drops replies still on their way as well. An exchange already begun is used up: the next line
// takes the one after it.
void FakeLine::Close() {
  open_ = false;
  input_.clear();
  current_.reset();
  partial_.clear();
}

bool FakeLine::Configure(const serialport::LineSettings& settings) {
  settings_.push_back(settings);
  return !armed_ || script_->port != PortOutcome::SettingsRefused;
}

void FakeLine::Flush(bool input, bool output) {
  // Only bytes that have arrived by now are dropped; the rest of a reply still comes in later.
  if (input) std::erase_if(input_, [this](const Arrival& a) { return a.at <= now_; });
  if (output) {
    // The unit never gets a line that was cut short.
    current_.reset();
    partial_.clear();
  }
}

std::uint32_t FakeLine::Queued() const {
  return static_cast<std::uint32_t>(std::count_if(
      input_.begin(), input_.end(), [this](const Arrival& a) { return a.at <= now_; }));
}

// May return 0 although Queued() is above 0: a held byte counts from its arrival but can be taken
// only later. Bytes leave strictly in order, so a held one also blocks those behind it.
long FakeLine::Read(void* buffer, std::size_t count) {
  const std::size_t queued = Queued();
  // A read that asks for more than is queued would wait inside a real port.
  if (count > queued) misuse_.push_back("read asked for more than was queued");
  std::size_t n = 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  while (n < count && n < input_.size() && input_[n].readable <= now_) {
    out[n] = input_[n].byte;
    ++n;
  }
  input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(n));
  if (n == 0) Idle();
  return static_cast<long>(n);
}

bool FakeLine::HungUp() const {
  return script_ != nullptr && script_->hangUpMs > 0 && now_ >= script_->hangUpMs;
}

// Asking for the queue already begins the line's exchange, so a send stall counts from this call
// if it comes before the first Write.
std::uint32_t FakeLine::OutQueued() {
  if (!current_) StartLine();
  // As full as the driver's own queue size says it can be, so that it finds no room.
  constexpr std::uint32_t kFullQueue = 2048;
  return current_->stallAsFullQueue && now_ < writableAt_ ? kFullQueue : 0;
}

void FakeLine::StartLine() {
  // Each command line takes the next exchange of the script; past its end the unit is
  // silent and the line takes every byte.
  if (script_ != nullptr && nextExchange_ < script_->exchanges.size())
    current_ = script_->exchanges[nextExchange_];
  else
    current_ = Exchange{};
  ++nextExchange_;
  // With sendStallMs 30 and the clock at 100, the line takes no byte before 130.
  writableAt_ = now_ + current_->sendStallMs;
}

// Returns how many bytes were taken, which may be fewer than offered, so the caller must send the
// rest again. With writePiece 4, "AB\rCD" is first cut to 4 bytes and then at the CR to 3.
long FakeLine::Write(const void* data, std::size_t count) {
  if (count == 0) return 0;
  if (!current_) StartLine();
  if (now_ < writableAt_) {
    Idle();
    return 0;
  }
  std::size_t n =
      current_->writePiece > 0 ? std::min<std::size_t>(count, current_->writePiece) : count;
  // A write ends with the line's CR, so that the next line starts with its own exchange.
  const auto* bytes = static_cast<const char*>(data);
  if (const void* cr = std::memchr(bytes, '\r', n))
    n = static_cast<std::size_t>(static_cast<const char*>(cr) - bytes) + 1;
  partial_.append(bytes, n);
  if (partial_.back() == '\r') Answer();
  return static_cast<long>(n);
}

// Pauses add up, and the hold applies to the first chunk only. At 100 with holdMs 5 and pauses of
// 10 and 20, the first chunk arrives at 110 and is readable at 115; the second arrives and is
// readable at 130. upper_bound places a byte behind those with the same time, which keeps the
// order of sending.
void FakeLine::Answer() {
  lines_.push_back(partial_);
  lineTimes_.push_back(now_);
  partial_.clear();
  std::uint64_t at = now_;
  std::uint32_t hold = current_->holdMs;
  for (const Chunk& chunk : current_->reply) {
    at += chunk.pauseMs;
    for (std::uint8_t byte : chunk.bytes) {
      const auto pos = std::upper_bound(input_.begin(), input_.end(), at,
                                        [](std::uint64_t t, const Arrival& a) { return t < a.at; });
      input_.insert(pos, Arrival{at, at + hold, byte});
    }
    hold = 0;
  }
  current_.reset();
}

serialport::WaitResult FakeLine::WaitUntil(std::uint64_t target, std::uint32_t ms) {
  // Waits count as idle calls too, since one whose target is already reached returns Ready without
  // moving the clock.
  Idle();
  const std::uint32_t step = script_ != nullptr ? script_->wakeStepMs : 0;
  // wakeStepMs makes a wait time out early: at 50, waiting 100 ms with a step of 20 ends at 70,
  // even if the target is 90. A hang-up due no later than both target and limit takes precedence.
  const std::uint64_t limit = now_ + (step > 0 ? std::min(ms, step) : ms);
  const std::uint64_t hangUp = script_ != nullptr ? script_->hangUpMs : 0;
  if (hangUp > now_ && hangUp <= std::min(target, limit)) {
    now_ = hangUp;
    return serialport::WaitResult::Gone;
  }
  if (target > limit) {
    now_ = limit;
    return serialport::WaitResult::TimedOut;
  }
  now_ = std::max(now_, target);
  return serialport::WaitResult::Ready;
}

serialport::WaitResult FakeLine::WaitForInput(std::uint32_t ms) {
  // The front byte is the earliest. With no input the target is never reached, so the wait ends by
  // time-out or hang-up. Ready means arrived, not yet readable if the byte is held.
  return WaitUntil(input_.empty() ? UINT64_MAX : input_.front().at, ms);
}

serialport::WaitResult FakeLine::WaitForRoom(std::uint32_t ms) {
  // Before a line has begun there is no stall, so there is room at once.
  return WaitUntil(current_ ? writableAt_ : now_, ms);
}

}  // namespace fuzz
