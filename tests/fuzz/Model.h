#pragma once

// What an operation must do with a given script, worked out from the unit's protocol and
// the operations' rules alone: the lines sent, the texts shown, the control states, and
// when on the line's clock the handler is done.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FakeBox.h"
#include "Script.h"

namespace fuzz {

// Enabled flags of the controls the operations switch.
struct Controls {
  bool button1, button2, calZero, cal, check, box1, box2, portList;
  friend bool operator==(const Controls&, const Controls&) = default;
};

inline constexpr Controls kNotConnected{false, false, false, false, true, true, true, true};
inline constexpr Controls kConnected{true, true, true, true, false, false, false, false};
inline constexpr Controls kOperationFailed{true, true, true, true, true, true, true, false};

struct Outcome {
  std::vector<std::string> lines;  // command lines the unit got, CR included
  std::string status;
  // The status starts with `status` and goes on to name the device (a port that did not open).
  bool statusNamesDevice = false;
  Controls controls{};
  int rateIndex = 0;          // ComboBox4
  int pointIndex = 0;         // ComboBox3
  std::string fullScaleText;  // Edit2
  std::vector<Box> boxes;
  bool connected = false;
  std::optional<std::uint32_t> speed;  // the check's line speed, when it opened the port
  std::uint64_t endMs = 0;
};

// The window as the operation finds it.
struct Before {
  std::string status;
  Controls controls{};
  int rateIndex = 0;
  int pointIndex = 0;
  std::string fullScaleText;
  std::string loadText;
};

// A send that finds the output queue full looks again only after a short nap, so the line
// may get the command a little after room came: within that slack the model goes on from
// the time the line saw (sentAt, one per line received), and from the earliest otherwise.
inline constexpr std::uint32_t kFullQueueSlackMs = 2;
Outcome Predict(const Script& script, const Before& before,
                const std::vector<std::uint64_t>& sentAt);

// The status line's form of bytes from the unit: printable ASCII but the backslash as it
// came, anything else as \xHH.
std::string Shown(const std::vector<std::uint8_t>& bytes);

}  // namespace fuzz
