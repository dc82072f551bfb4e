// Kept apart: <asm/termbits.h> defines its own struct termios, which clashes with <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cstdint>
#include <optional>

#include "PosixPort.h"

namespace serialport {

namespace {

struct SpeedCode {
  std::uint32_t rate;
  tcflag_t code;
};

constexpr SpeedCode kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},        {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},        {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},      {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400},  {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}};

}  // namespace

std::optional<std::uint32_t> StandardSpeedCode(std::uint32_t bitsPerSecond) {
  for (const auto& s : kSpeeds)
    if (s.rate == bitsPerSecond) return s.code;
  return std::nullopt;
}

std::optional<LineSpeeds> SetLineSpeed(int fd, std::uint32_t bitsPerSecond) {
  struct termios2 tio {};
  if (ioctl(fd, TCGETS2, &tio) != 0) return std::nullopt;
  // Both directions every time: an input speed that another setting left in the input
  // field outlives any change that names only the output speed. A B constant where there is
  // one, so that programs reading plain termios still see the speed.
  const tcflag_t code = StandardSpeedCode(bitsPerSecond).value_or(BOTHER);
  tio.c_cflag &= ~static_cast<tcflag_t>(CBAUD | CIBAUD);
  tio.c_cflag |= code | (code << IBSHIFT);
  tio.c_ispeed = bitsPerSecond;
  tio.c_ospeed = bitsPerSecond;
  if (ioctl(fd, TCSETS2, &tio) != 0) return std::nullopt;
  return LineSpeedOf(fd);
}

std::optional<LineSpeeds> LineSpeedOf(int fd) {
  struct termios2 tio {};
  if (ioctl(fd, TCGETS2, &tio) != 0) return std::nullopt;
  return LineSpeeds{tio.c_ispeed, tio.c_ospeed};
}

}  // namespace serialport
