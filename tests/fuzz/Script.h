#pragma once

// What one fuzz input asks for: an operation with the window's inputs, and how the unit
// at the far end of the line behaves, command by command.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

enum class Operation { Check, ReadSettings, WriteSettings, ZeroCal, LoadCal };

// One piece of a reply, arriving this many ms after the piece before it (the first one
// after the unit has the whole command line).
struct Chunk {
  std::uint32_t pauseMs = 0;
  std::vector<std::uint8_t> bytes;
};

// The unit's side of one command line.
struct Exchange {
  std::uint32_t sendStallMs = 0;  // the line takes no byte for this long
  bool stallAsFullQueue = false;  // ... by a full output queue rather than refused writes
  // The first piece counts as queued when it arrives but can be taken only this much later.
  std::uint32_t holdMs = 0;
  std::uint32_t writePiece = 0;  // most bytes one write takes; 0 for no limit
  std::vector<Chunk> reply;
};

enum class PortOutcome { Opens, OpenRefused, SettingsRefused };

struct Script {
  Operation op = Operation::Check;
  std::uint32_t startTick = 0;
  // A wait on the port ends after at most this long even with nothing to report, as an
  // interrupted one may; 0 when waits end only at a byte or at their full time.
  std::uint32_t wakeStepMs = 0;
  // The line goes away (hang-up, unplug) this long after the start; 0 for never.
  std::uint64_t hangUpMs = 0;
  // Check: how the port behaves and which speed box is ticked (0 none, 1 or 2).
  PortOutcome port = PortOutcome::Opens;
  int speedBox = 0;
  int portIndex = 0;
  // The other operations: whether a connected port is there at all, and whether the last
  // operation failed (that decides the control state they start from).
  bool portOpen = true;
  bool lastFailed = false;
  // Window inputs, as the user left them.
  int rateIndex = 0;
  int pointIndex = 0;
  std::string fullScaleText = "050000";
  std::string loadText = "+050000";
  std::vector<Exchange> exchanges;
};

// Every byte string decodes to some script; the same bytes always to the same one.
Script Decode(const std::uint8_t* data, std::size_t size);

// Pauses as Decode spells them: small ones, and the values around the time limits.
std::uint32_t PauseOf(std::uint8_t code);

}  // namespace fuzz
