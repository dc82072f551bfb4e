#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LineSettings.h"
#include "PortHolders.h"

namespace serialport {

// A descriptor.
using Handle = int;

// Owns one serial descriptor: a device this class opened exclusively, or one handed in.
// Never blocks except inside Wait and Sleep.
class PosixPort {
 public:
  PosixPort() = default;
  ~PosixPort() { Close(); }
  PosixPort(const PosixPort&) = delete;
  PosixPort& operator=(const PosixPort&) = delete;

  // Opens the device non-blocking and keeps everybody else out; false if it cannot, and
  // LastError tells why. A device that other programs already have open is refused
  // (EBUSY), and Holders names them.
  bool OpenExclusive(const std::string& path);
  // Takes over a descriptor somebody else opened; it is closed by Close like our own.
  void Adopt(int fd) noexcept;
  // Gives the descriptor up without closing it.
  int Release() noexcept;
  void Close() noexcept;

  bool IsOpen() const noexcept { return fd_ >= 0; }
  int Fd() const noexcept { return fd_; }
  Handle NativeHandle() const noexcept { return fd_; }
  // Set once the device has gone away (hang-up, unplug); it does not come back on this fd.
  bool Gone() const noexcept { return gone_; }

  bool Configure(const LineSettings& settings);
  bool Flush(bool input, bool output);
  // Linux queues have fixed sizes: the sizes asked for are only kept by the driver.
  bool SetQueueSizes(std::uint32_t, std::uint32_t) noexcept { return true; }
  // errno of the last OpenExclusive, Configure or Flush if it failed; 0 after one that
  // succeeded, or when the system gave no reason (a speed the device rounded too far).
  int LastError() const noexcept { return lastError_; }
  // Who had the device open when the last OpenExclusive refused it for that.
  const std::vector<PortHolder>& Holders() const noexcept { return holders_; }

  // Queue counts; nothing when the device does not answer.
  std::optional<std::uint32_t> InQueue();
  std::optional<std::uint32_t> OutQueue();

  // Bytes moved, 0 when nothing could be moved now, -1 on an error.
  long Read(void* buffer, std::size_t count);
  long Write(const void* data, std::size_t count);

  // Modem line bits (kLine*); nothing where the device has no modem lines (a pty).
  std::optional<int> ModemLines();
  void SetModemLines(int lines, bool on);

  // Waits until the events are possible or ms pass. A device that has gone away can never
  // become ready, so the wait then sleeps the full time instead of returning at once.
  WaitResult Wait(short events, std::uint32_t ms);
  WaitResult WaitReadable(std::uint32_t ms) { return Wait(POLLIN, ms); }
  WaitResult WaitWritable(std::uint32_t ms) { return Wait(POLLOUT, ms); }
  static void Sleep(std::uint32_t ms);
  static void Nap(std::uint32_t ms) { Sleep(ms); }

 private:
  void NoteError(int err) noexcept;
  void SetLowLatency();
  void RestoreLatency() noexcept;

  int fd_ = -1;
  bool owned_ = false;  // opened here: lock, exclusive flag and latency to undo
  bool gone_ = false;
  int lastError_ = 0;
  std::vector<PortHolder> holders_;
  std::optional<int> savedSerialFlags_;
};

// The two directions' speeds in bits per second, as the device reports them.
struct LineSpeeds {
  std::uint32_t input = 0;
  std::uint32_t output = 0;
};

// The B constant of a speed, where termios has one.
std::optional<std::uint32_t> StandardSpeedCode(std::uint32_t bitsPerSecond);
// Sets both directions to the speed (termios2) and reads back what the device took; nothing
// if it refused, with errno saying why.
std::optional<LineSpeeds> SetLineSpeed(int fd, std::uint32_t bitsPerSecond);
std::optional<LineSpeeds> LineSpeedOf(int fd);

}  // namespace serialport
