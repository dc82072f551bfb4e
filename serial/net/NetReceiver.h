#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Telnet.h"

namespace serialport {

// What a device server sends, turned into what the port's reader gets: the data, bounded
// as a serial line's receive queue is, and for rfc2217:// the Telnet commands taken out of
// it, the answers to the server's negotiation, and its COM-PORT-OPTION messages. No socket
// and no clock: it is fed bytes as they came, in any cut, and can be driven alone.
class NetReceiver {
 public:
  // Unread data held for the reader: the driver's largest receive buffer. A unit's reply is
  // a few tens of bytes; what comes while this much waits unread is dropped, as a serial
  // line's overrun drops it.
  static constexpr std::size_t kHeldLimit = 8192;
  using ComPortHandler = std::function<void(const std::vector<std::uint8_t>& payload)>;

  explicit NetReceiver(bool rfc2217 = false) { Reset(rfc2217); }

  // As new, for a connection of that kind; the handler stays.
  void Reset(bool rfc2217);
  // The client's opening offers (COM-PORT-OPTION, binary, no go-ahead), into Replies().
  void Offer();
  // Called with each COM-PORT-OPTION subnegotiation's payload where it came in the data, so
  // that it can end the discarding before the data behind it is taken.
  void SetComPortHandler(ComPortHandler handler) { comPort_ = std::move(handler); }

  // Bytes as the server sent them. Once the stream is malformed nothing more is taken.
  void Feed(const std::uint8_t* bytes, std::size_t count);

  std::size_t Available() const noexcept { return size_; }
  // Up to count held bytes, oldest first; how many.
  std::size_t Read(void* buffer, std::size_t count) noexcept;
  // An input purge: what is held goes.
  void DropHeld() noexcept { head_ = size_ = 0; }
  // While on, data is dropped as it comes (what was in flight before a purge took effect).
  void SetDiscarding(bool on) noexcept { discarding_ = on; }
  bool Discarding() const noexcept { return discarding_; }
  // What is held, as printable text (line ends as spaces) of at most max characters: the
  // server's own words, such as why it hung up.
  std::string HeldText(std::size_t max) const;

  // Escaped bytes for the server (answers and offers), appended as they arise; the caller
  // takes them.
  std::vector<std::uint8_t>& Replies() noexcept { return replies_; }
  bool ComPortAccepted() const noexcept { return comPortAccepted_; }
  bool ComPortRefused() const noexcept { return comPortRefused_; }
  // A subnegotiation or run of negotiations longer than the Telnet decoder's limits.
  bool Malformed() const noexcept { return decoder_.Malformed(); }
  // Data bytes dropped because kHeldLimit were waiting unread.
  std::uint64_t Overrun() const noexcept { return overrun_; }

 private:
  void Hold(const std::uint8_t* bytes, std::size_t count) noexcept;
  void Take(const telnet::Event& event);
  void Answer(std::uint8_t verb, std::uint8_t option);

  bool rfc2217_ = false;
  telnet::Decoder decoder_;
  ComPortHandler comPort_;
  std::bitset<256> sentWill_, sentDo_, sentRefusal_;
  bool comPortAccepted_ = false;
  bool comPortRefused_ = false;
  bool discarding_ = false;

  std::array<std::uint8_t, kHeldLimit> held_{};  // a ring from head_
  std::size_t head_ = 0;
  std::size_t size_ = 0;
  std::uint64_t overrun_ = 0;

  std::vector<std::uint8_t> replies_;
  // Of one slice of input at a time, so their size is bounded by the slice.
  std::vector<std::uint8_t> data_;
  std::vector<telnet::Event> events_;
};

}  // namespace serialport
