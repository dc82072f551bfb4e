/*
 * Turns a server's byte stream into unread data in a fixed ring and, for an rfc2217 connection,
 * into option answers and COM-PORT payloads. Feed passes raw bytes straight to Hold; otherwise it
 * decodes a slice at a time and alternates Hold and Take in stream order, so a command affects
 * only the data behind it. Answers gather in replies_ for the caller. Offer belongs after Reset,
 * which clears the queued replies and the record of what was sent.
 */
#include "NetReceiver.h"

#include <algorithm>
#include <cstring>

namespace serialport {

namespace {

// What is decoded at once: the scratch vectors never grow past it, however much is fed.
constexpr std::size_t kSlice = 4096;

}  // namespace

void NetReceiver::Reset(bool rfc2217) {
  rfc2217_ = rfc2217;
  decoder_ = {};
  sentWill_.reset();
  sentDo_.reset();
  sentRefusal_.reset();
  comPortAccepted_ = comPortRefused_ = false;
  discarding_ = false;
  head_ = size_ = 0;
  overrun_ = 0;
  replies_.clear();
}

void NetReceiver::Offer() {
  using namespace telnet;
  for (const std::uint8_t option : {kComPort, kBinary, kSuppressGoAhead}) Answer(kWILL, option);
  for (const std::uint8_t option : {kBinary, kSuppressGoAhead}) Answer(kDO, option);
}

// The bits set here stop a negotiation loop: after Offer, the server's DO for an offered option
// finds its sentWill_ bit set and gets no second WILL.
void NetReceiver::Answer(std::uint8_t verb, std::uint8_t option) {
  telnet::AppendNegotiation(replies_, verb, option);
  if (verb == telnet::kWILL) sentWill_.set(option);
  if (verb == telnet::kDO) sentDo_.set(option);
}

// When the ring is full the newest bytes are lost, not the oldest: with 8190 held and 5 arriving,
// 2 are stored and overrun_ grows by 3. Bytes dropped while discarding are not counted.
void NetReceiver::Hold(const std::uint8_t* bytes, std::size_t count) noexcept {
  if (discarding_) return;
  const std::size_t room = kHeldLimit - size_;
  const std::size_t n = std::min(count, room);
  overrun_ += count - n;
  for (std::size_t i = 0; i < n; ++i) held_[(head_ + size_ + i) % kHeldLimit] = bytes[i];
  size_ += n;
}

std::size_t NetReceiver::Read(void* buffer, std::size_t count) noexcept {
  const std::size_t n = std::min(count, size_);
  if (n == 0) return 0;  // a null buffer may come with a count of 0
  auto* out = static_cast<std::uint8_t*>(buffer);
  // The held bytes may wrap: with head_ at 8190 and n of 5, 2 come from the end of the ring and 3
  // from its start.
  const std::size_t first = std::min(n, kHeldLimit - head_);
  std::memcpy(out, held_.data() + head_, first);
  std::memcpy(out + first, held_.data(), n - first);
  head_ = (head_ + n) % kHeldLimit;
  size_ -= n;
  if (size_ == 0) head_ = 0;
  return n;
}

std::string NetReceiver::HeldText(std::size_t max) const {
  std::string text;
  for (std::size_t i = 0; i < size_ && text.size() < max; ++i) {
    const std::uint8_t b = held_[(head_ + i) % kHeldLimit];
    if (b == '\r' || b == '\n') {
      if (!text.empty() && text.back() != ' ') text += ' ';
    } else if (b >= 32 && b < 127) {
      text += static_cast<char>(b);
    }
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void NetReceiver::Feed(const std::uint8_t* bytes, std::size_t count) {
  if (!rfc2217_) {
    Hold(bytes, count);
    return;
  }
  for (std::size_t done = 0; done < count && !decoder_.Malformed(); done += kSlice) {
    data_.clear();
    events_.clear();
    decoder_.Feed(bytes + done, std::min(kSlice, count - done), data_, events_);
    // What came before a purge's acknowledgement was in flight when the server purged.
    std::size_t from = 0;
    // e.at counts from the start of data_, which is emptied for each slice. For "ab", a command,
    // then "cd", it is 2: "ab" is held before Take runs, "cd" after.
    for (const auto& e : events_) {
      Hold(data_.data() + from, e.at - from);
      from = e.at;
      Take(e);
    }
    Hold(data_.data() + from, data_.size() - from);
  }
}

void NetReceiver::Take(const telnet::Event& event) {
  using namespace telnet;
  const std::uint8_t o = event.option;
  const bool wanted = o == kBinary || o == kSuppressGoAhead || o == kComPort;
  switch (event.verb) {
    case kDO:
      if (o == kComPort) comPortAccepted_ = true;
      if (wanted && !sentWill_.test(o)) {
        Answer(kWILL, o);
      } else if (!wanted && !sentRefusal_.test(o)) {
        Answer(kWONT, o);
        sentRefusal_.set(o);
      }
      break;
    case kDONT:
      if (o == kComPort) comPortRefused_ = true;
      break;
    case kWILL:
      // Echo above all is declined: the server must pass the unit's bytes, nothing else.
      if (wanted && !sentDo_.test(o)) {
        Answer(kDO, o);
      } else if (!wanted && !sentRefusal_.test(o)) {
        Answer(kDONT, o);
        sentRefusal_.set(o);
      }
      break;
    case kSB:
      if (o == kComPort && comPort_) comPort_(event.payload);
      break;
    default:
      break;
  }
}

}  // namespace serialport
