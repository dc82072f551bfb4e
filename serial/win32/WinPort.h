#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LineSettings.h"
#include "PortHolders.h"

namespace serialport {

// A HANDLE as an integer: INVALID_HANDLE_VALUE is -1.
using Handle = std::intptr_t;

// Owns one comm handle: a port this class opened (share mode 0), or one handed in.
// Every request on it returns at once; only WaitReadable, WaitWritable and Nap wait.
//
// Windows has no "wait until readable" for a comm port that costs nothing and answers at
// once. A read of one byte under a total time-out does both, so WaitReadable reads that
// byte ahead and keeps it: InQueue counts it and Read hands it out first.
//
// <windows.h> stays out of this header: its macros (WM_TIMER, DefWindowProc) would rename
// the framework's names that the driver's header brings in.
class WinPort {
 public:
  WinPort();
  ~WinPort();
  WinPort(const WinPort&) = delete;
  WinPort& operator=(const WinPort&) = delete;

  // Opens the device (UTF-8 name, e.g. "\\.\COM12") for this process alone (share mode 0;
  // Wine lets a second opener in all the same); false if it cannot, and LastError tells why
  // (ERROR_FILE_NOT_FOUND: no such port; ERROR_ACCESS_DENIED: another program holds it).
  bool OpenExclusive(const std::string& name);
  // Takes over a handle somebody else opened, with its time-outs; Close closes it.
  void Adopt(Handle handle) noexcept;
  // Gives the handle up without closing it, its time-outs as they were.
  Handle Release() noexcept;
  void Close() noexcept;

  bool IsOpen() const noexcept;
  Handle NativeHandle() const noexcept;
  // Set once the device has gone away (adapter unplugged); it does not come back on this
  // handle.
  bool Gone() const noexcept;

  bool Configure(const LineSettings& settings);
  bool Flush(bool input, bool output);
  bool SetQueueSizes(std::uint32_t in, std::uint32_t out);
  // GetLastError's code of the last OpenExclusive, Configure, Flush or SetQueueSizes if it
  // failed; 0 after one that succeeded.
  int LastError() const noexcept;
  // Windows does not say who holds a port: always empty.
  const std::vector<PortHolder>& Holders() const noexcept;

  // Queue counts; nothing when the device does not answer.
  std::optional<std::uint32_t> InQueue();
  std::optional<std::uint32_t> OutQueue();

  // Bytes moved, 0 when nothing could be moved now, -1 on an error.
  long Read(void* buffer, std::size_t count);
  long Write(const void* data, std::size_t count);

  // Modem line bits (kLine*); nothing where the device has none or will not say.
  std::optional<int> ModemLines();
  void SetModemLines(int lines, bool on);

  // Waits until a byte can be read, or ms pass, or at most one slice of a long wait (the
  // caller looks again). Once the device is known to be gone, it sleeps the time instead,
  // so that the caller's loop never spins.
  WaitResult WaitReadable(std::uint32_t ms);
  // The port cannot say when its output queue has room: a short nap.
  WaitResult WaitWritable(std::uint32_t ms);
  static void Nap(std::uint32_t ms);

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace serialport
