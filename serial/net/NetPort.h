#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "LineSettings.h"
#include "NetReceiver.h"
#include "Socket.h"

namespace serialport {

// A port on a serial device server, by URL: rfc2217:// (Telnet, the line settings sent to
// the server as RFC 2217 has them) or tcp:// (raw bytes). The same calls as the local
// back ends, and like them every request returns at once; only the Wait calls wait, and
// they wait in the system (poll), never in a loop.
//
// Settings the server does not acknowledge within kAckMs are not fatal: each is told once
// per connection through the notice. A purge drops what the server sent before its
// acknowledgement, which is what was in flight when it purged.
//
// What the server sends is bounded (NetReceiver): no more than NetReceiver::kHeldLimit
// unread bytes are kept, the rest dropped and told once; a malformed Telnet stream ends
// the connection, and each look at the socket takes at most kPumpBytes, so a server that
// sends without end cannot keep a call from returning.
class NetPort {
 public:
  using Notice = std::function<void(const std::string&)>;
  static constexpr std::uint32_t kConnectMs = 3000;
  static constexpr std::uint32_t kNegotiationMs = 2000;
  static constexpr std::uint32_t kAckMs = 500;
  static constexpr std::size_t kPumpBytes = 16384;
  // The most of a server's own words kept for a message.
  static constexpr std::size_t kWordsMax = 200;

  NetPort() = default;
  ~NetPort() { Close(); }
  NetPort(const NetPort&) = delete;
  NetPort& operator=(const NetPort&) = delete;

  // Connects, and for rfc2217:// agrees on the COM-PORT-OPTION; false with Problem set.
  bool Open(const std::string& url);
  void Close() noexcept;
  bool IsOpen() const noexcept { return socket_.IsOpen(); }
  std::intptr_t NativeHandle() const noexcept { return socket_.Native(); }
  // The connection has ended (dropped, or the server closed it): as a serial hang-up.
  bool Gone() const noexcept { return gone_; }
  const std::string& Url() const noexcept { return url_; }

  bool Configure(const LineSettings& settings);
  bool Flush(bool input, bool output);
  bool SetQueueSizes(std::uint32_t, std::uint32_t out) noexcept {
    outLimit_ = out;
    return true;
  }
  int LastError() const noexcept { return lastError_; }
  NetProblem Problem() const noexcept { return problem_; }
  // The resolver's or the system's text, or what the server said before it hung up.
  const std::string& ProblemWords() const noexcept { return problemWords_; }
  void SetNotice(Notice notice) { notice_ = std::move(notice); }
  // Once the connection ended while it was being set up: Problem then says why, from what
  // the server said before it hung up.
  void NoteEnded();

  std::optional<std::uint32_t> InQueue();
  std::optional<std::uint32_t> OutQueue();
  long Read(void* buffer, std::size_t count);
  long Write(const void* data, std::size_t count);

  // As the server last notified them; nothing before it has (or for tcp://).
  std::optional<int> ModemLines();
  void SetModemLines(int lines, bool on);

  WaitResult WaitReadable(std::uint32_t ms);
  WaitResult WaitWritable(std::uint32_t ms);

 private:
  using Clock = std::chrono::steady_clock;
  struct Ack {
    std::uint8_t command = 0;
    std::uint8_t group = 0;  // which SET-CONTROL setting: flow, DTR or RTS
    std::vector<std::uint8_t> value;
    std::string what;
    Clock::time_point deadline;
  };

  bool Fail(NetProblem problem, std::string words, int error = 0);
  bool Negotiate();
  bool EndedAtOnce();
  void Pump();
  void TakeComPort(const std::vector<std::uint8_t>& payload);
  void TakeReplies();
  void EndMalformed();
  void SendCommand(std::uint8_t command, std::vector<std::uint8_t> value, std::string what);
  void SendOut();
  void CheckAcks(bool closing);
  void Tell(const std::string& text);
  std::size_t Available() const noexcept { return in_.Available(); }
  void SleepGone(std::uint32_t ms);

  netport::Socket socket_;
  std::string url_;
  bool rfc2217_ = false;
  bool gone_ = false;
  int lastError_ = 0;
  NetProblem problem_ = NetProblem::None;
  std::string problemWords_;
  Notice notice_;

  NetReceiver in_;
  bool opened_ = false;            // negotiated: what goes wrong now is told, not a failed open
  bool malformed_ = false;         // ended for a malformed Telnet sequence
  std::vector<std::uint8_t> out_;  // escaped, not yet taken by the socket
  std::uint32_t outLimit_ = 2048;

  std::vector<Ack> acks_;
  std::set<std::string> told_;
  std::optional<LineSettings> sent_;
  bool dtrSent_ = false, dtrOn_ = false, rtsSent_ = false, rtsOn_ = false;
  bool purgeAcked_ = true;  // false once a purge went unacknowledged
  int purgesInFlight_ = 0;
  std::optional<std::uint8_t> modem_;
};

}  // namespace serialport
