#pragma once

#include <string>

#include "LineSpeed.h"
#include "UniqueFd.h"

namespace sim {

// The unit's end of a pseudo-terminal. The device (slave) side is what the tool opens.
class Pty {
 public:
  // Opens a new pseudo-terminal in raw mode. Throws std::system_error.
  Pty();

  int Master() const { return master_.Get(); }
  int Watch() const { return watch_.Get(); }
  const std::string& Device() const { return device_; }

  // Call when Watch() is readable. Once the last user of the device has closed it, the
  // device behaves like a real port that nobody holds: unread input is gone and a
  // left-over exclusive-use flag no longer locks out the next open.
  void HandleWatch();

  // Bytes sent to the device that its user has not read yet.
  int Unread() const;

  // The speed the device's user set last (it stays after the user has closed it).
  LineSpeed Speed() const;

 private:
  nxr4::UniqueFd master_;
  // Held so that the tool closing the device neither hangs up the line (the master would
  // report POLLHUP without end) nor resets the line settings.
  nxr4::UniqueFd device_fd_;
  nxr4::UniqueFd watch_;
  std::string device_;
  int users_ = 0;
};

}  // namespace sim
