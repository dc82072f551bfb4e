#pragma once

namespace sim {

// The speeds the tool set on its end of the line, in bits per second.
struct LineSpeed {
  unsigned input = 0;
  unsigned output = 0;
};

// Of the terminal behind fd (either end of a pseudo-terminal reports the device's
// settings); zeros when they cannot be read.
LineSpeed ReadLineSpeed(int fd);

}  // namespace sim
