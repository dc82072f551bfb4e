#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace serialport {

struct PortHolder {
  pid_t pid = 0;
  std::string name;  // the program's name as the kernel keeps it (at most 15 bytes)
};

// Other processes that have the character device open, as far as /proc shows them to us
// (a plain user sees only his own). A process holding the master of the pseudo-terminal
// whose slave the device is plays the far end of the line, not a rival, and is left out;
// so is this process.
std::vector<PortHolder> OtherHolders(dev_t device);

}  // namespace serialport
