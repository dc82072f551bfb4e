// Kept apart: <asm/termbits.h> defines its own struct termios, which clashes with <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <stdexcept>

#include "PtyDevice.h"

// Asks through the slave descriptor, so it throws after CloseSlave or HangUp.
PtyDevice::Speeds PtyDevice::LineSpeeds() const {
  struct termios2 tio {};
  if (ioctl(slave_, TCGETS2, &tio) != 0) throw std::runtime_error("TCGETS2 failed");
  return {tio.c_ispeed, tio.c_ospeed};
}

void PtyDevice::SetLineSpeeds(Speeds speeds) {
  struct termios2 tio {};
  // The current settings are read first so that everything except the speeds is written back as it
  // was.
  if (ioctl(slave_, TCGETS2, &tio) != 0) throw std::runtime_error("TCGETS2 failed");
  tio.c_cflag &= ~static_cast<tcflag_t>(CBAUD | CIBAUD);
  // BOTHER makes the kernel take the numeric speeds. It is set for input as well, because zero
  // input bits would make input follow output.
  tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  tio.c_ispeed = speeds.input;
  tio.c_ospeed = speeds.output;
  if (ioctl(slave_, TCSETS2, &tio) != 0) throw std::runtime_error("TCSETS2 failed");
}
