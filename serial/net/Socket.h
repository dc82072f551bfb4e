#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The few socket calls that differ between POSIX and Winsock; everything else of the
// network port is written once above them.
namespace netport {

enum class ConnectResult { Connected, UnknownHost, Refused, Unreachable, TimedOut, Failed };

enum class Readiness { Ready, TimedOut, Closed };

// One TCP connection, non-blocking once connected.
class Socket {
 public:
  Socket() = default;
  ~Socket() { Close(); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  // Resolves host and tries its addresses in turn until one takes the connection, all
  // within ms. error: the system's code of the last failure; words: the resolver's or the
  // system's own text for it.
  ConnectResult Connect(const std::string& host, const std::string& service, std::uint32_t ms,
                        int& error, std::string& words);
  bool IsOpen() const noexcept { return handle_ != kNone; }
  void Close() noexcept;
  // Ends the connection both ways; the handle stays until Close.
  void Shutdown() noexcept;
  std::intptr_t Native() const noexcept { return handle_; }

  // Bytes moved; 0 when nothing can be moved now; -1 when the connection has ended (for
  // Receive: the peer closed it, or it broke).
  long Send(const void* data, std::size_t count);
  long Receive(void* buffer, std::size_t count);
  // Waits until reading (or writing) is possible, or ms pass.
  Readiness Wait(bool forWrite, std::uint32_t ms);

 private:
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t handle_ = kNone;
};

}  // namespace netport
