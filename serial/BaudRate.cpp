/*
 * Turns a baud rate index into bits per second, and a byte count into the milliseconds it takes on
 * the line, at ten bits a byte. An unknown rate gives 0.
 */
#include <cfenv>
#include <cmath>

#include "SerialDrv.h"

std::uint32_t BaudRateOf(TBaudRate rate) {
  static constexpr std::uint32_t kRates[] = {0,     110,    300,    600,   1200,  2400,
                                             4800,  9600,   14400,  19200, 38400, 56000,
                                             57600, 115200, 128000, 256000};
  return rate < std::size(kRates) ? kRates[rate] : 0;
}

std::uint32_t DelayForRXAt(std::uint32_t bitsPerSecond, std::uint32_t count) {
  if (bitsPerSecond == 0) return 0;
  const double bytesPerSecond = bitsPerSecond / 10.0;
  const double ms = count / bytesPerSecond * 1000.0;
  // Nearest, an exact half to the even neighbour.
  const int saved = std::fegetround();
  // nearbyint follows the thread's rounding mode, so it is set here and restored after: 12 bytes
  // at 9600 take 12.5 ms, giving 12.
  std::fesetround(FE_TONEAREST);
  const double rounded = std::nearbyint(ms);
  std::fesetround(saved);
  if (rounded >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(rounded);
}

std::uint32_t DelayForRX(TBaudRate rate, std::uint32_t count) {
  return DelayForRXAt(BaudRateOf(rate), count);
}
