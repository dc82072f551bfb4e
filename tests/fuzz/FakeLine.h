#pragma once

// The far end of the line as the fuzz build's port sees it: a unit that answers each
// command line with the pieces its script gives, on a clock that moves only when the
// driver waits or sleeps. Every driver in the process talks to this one line.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Script.h"
#include "SerialPort.h"

namespace fuzz {

class FakeLine {
 public:
  static FakeLine& Get();

  // A fresh line for this script, with the clock at 0 ms (the script's start tick).
  void Reset(const Script& script);
  // From here on the port opens and takes its settings as the script says (before, it
  // always does), and only what happens from here on is recorded.
  void Arm();

  std::uint64_t NowMs() const { return now_; }
  std::uint32_t Tick() const { return static_cast<std::uint32_t>(start_ + now_); }
  void Advance(std::uint32_t ms) { now_ += ms; }
  // Counts a use of the port that moved nothing. A driver that keeps asking while no byte
  // moves and no time passes spins; that is recorded, and the clock is pushed on so that
  // the run still ends.
  void Idle();

  // The port's side.
  bool Open(const std::string& path);
  void Close();
  bool Configure(const serialport::LineSettings& settings);
  void Flush(bool input, bool output);
  // Set once the line has gone away; from then on the port answers nothing.
  bool HungUp() const;
  std::uint32_t Queued() const;
  std::uint32_t OutQueued();
  long Read(void* buffer, std::size_t count);
  long Write(const void* data, std::size_t count);
  serialport::WaitResult WaitForInput(std::uint32_t ms);
  serialport::WaitResult WaitForRoom(std::uint32_t ms);

  // What happened.
  const std::vector<std::string>& Lines() const { return lines_; }
  // When each of them was complete, in ms on the line's clock.
  const std::vector<std::uint64_t>& LineTimes() const { return lineTimes_; }
  const std::vector<std::string>& OpenedPaths() const { return opened_; }
  const std::vector<serialport::LineSettings>& Settings() const { return settings_; }
  // Uses of the port that no driver may make; empty when there were none.
  const std::vector<std::string>& Misuse() const { return misuse_; }
  bool IsOpen() const { return open_; }

 private:
  struct Arrival {
    std::uint64_t at;        // counted as queued from here
    std::uint64_t readable;  // can be taken from here
    std::uint8_t byte;
  };
  // Moves the clock towards target for a wait of ms, ending early at a hang-up.
  serialport::WaitResult WaitUntil(std::uint64_t target, std::uint32_t ms);
  void StartLine();
  void Answer();

  const Script* script_ = nullptr;
  std::uint64_t start_ = 0;
  std::uint64_t now_ = 0;
  bool armed_ = false;
  bool open_ = false;
  std::vector<Arrival> input_;  // by arrival time, the order of sending kept for equal times
  std::size_t nextExchange_ = 0;
  std::optional<Exchange> current_;  // the line being written, once its first write came
  std::uint64_t writableAt_ = 0;
  std::string partial_;
  std::uint64_t idleSince_ = 0;
  std::uint32_t idleCalls_ = 0;

  std::vector<std::string> lines_;
  std::vector<std::uint64_t> lineTimes_;
  std::vector<std::string> opened_;
  std::vector<serialport::LineSettings> settings_;
  std::vector<std::string> misuse_;
};

}  // namespace fuzz
