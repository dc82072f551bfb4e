// Kept apart: <asm/termbits.h> defines its own struct termios, which clashes with <termios.h>.
#include "LineSpeed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace sim {

LineSpeed ReadLineSpeed(int fd) {
  // termios2 carries the speed as a number, whichever way it was set (B38400 or BOTHER).
  struct termios2 tio {};
  if (::ioctl(fd, TCGETS2, &tio) != 0) return {};
  return {tio.c_ispeed, tio.c_ospeed};
}

}  // namespace sim
